// Conversions through the C library's iconv for the encodings that the
// library does not convert with its own code.

#include <iconv.h>

#include <cerrno>
#include <type_traits>

#include "base/codecs/converters.h"

namespace vuri {
namespace detail {
namespace {

// The iconv name of the 8-bit side of an encoding, and its slot among the
// per-thread descriptors.
struct IconvEncoding {
  const char* name;
  int slot;
};

IconvEncoding IconvEncodingOf(Encoding::Type type) {
  switch (type) {
    case Encoding::FileSystem: return {"UTF-8", 0};
    case Encoding::CP1251: return {"CP1251", 1};
    case Encoding::CP866: return {"CP866", 2};
    case Encoding::UTF16BE: return {"UTF-16BE", 3};
    case Encoding::KOI8R: return {"KOI8-R", 4};
    default: ThrowUnsupportedEncoding(type);
  }
}

constexpr const char kWideName[] = "UTF-32LE";

// One converter descriptor, opened on its first use by its thread.
struct IconvHandle {
  iconv_t descriptor = reinterpret_cast<iconv_t>(-1);
  bool opened = false;
};

// The calling thread's descriptors: one per direction and encoding, closed
// when the thread ends.
class ThreadDescriptors {
 public:
  ~ThreadDescriptors() {
    for (auto& direction : handles_)
      for (auto& handle : direction)
        if (handle.opened) iconv_close(handle.descriptor);
  }

  // Returns the descriptor for decoding (`decode`) or encoding `type`, reset
  // to its initial shift state.
  iconv_t Get(Encoding::Type type, bool decode) {
    const IconvEncoding encoding = IconvEncodingOf(type);
    IconvHandle& handle = handles_[decode ? 0 : 1][encoding.slot];
    if (!handle.opened) {
      iconv_t descriptor = decode ? iconv_open(kWideName, encoding.name)
                                  : iconv_open(encoding.name, kWideName);
      if (descriptor == reinterpret_cast<iconv_t>(-1)) ThrowIconvError(errno, true);
      handle.descriptor = descriptor;
      handle.opened = true;
    }
    iconv(handle.descriptor, nullptr, nullptr, nullptr, nullptr);
    return handle.descriptor;
  }

 private:
  IconvHandle handles_[2][5];
};

ThreadDescriptors& Descriptors() {
  static thread_local ThreadDescriptors descriptors;
  return descriptors;
}

// Runs the converter over [in, in + in_left) into `out`, growing the window
// on E2BIG; invalid input throws or produces one replacement per skipped
// input unit of `unit` bytes.
template <class OutChar, class Policy>
void Convert(iconv_t descriptor, OutputWindow<OutChar>& out, std::size_t estimate,
             const char* data, std::size_t size, std::size_t unit, const Policy& policy) {
  OutChar* at = out.Open(estimate);
  char* in = const_cast<char*>(data);
  std::size_t in_left = size;
  while (in_left > 0) {
    char* o = reinterpret_cast<char*>(at);
    std::size_t o_left = static_cast<std::size_t>(out.Limit() - at) * sizeof(OutChar);
    const std::size_t result = iconv(descriptor, &in, &in_left, &o, &o_left);
    const int error = errno;
    at = reinterpret_cast<OutChar*>(o);
    if (result != static_cast<std::size_t>(-1)) continue;
    if (error == E2BIG) {
      at = out.Grow(at, 1);
      continue;
    }
    if constexpr (std::is_same_v<Policy, ExceptionThrowPolicy>) {
      ThrowIconvError(error, false);
    } else {
      if (at == out.Limit()) at = out.Grow(at, 1);
      *at++ = policy.replacement;
      const std::size_t skip = in_left < unit ? in_left : unit;
      in += skip;
      in_left -= skip;
    }
  }
  out.Close(at);
}

}  // namespace

template <class Policy>
void IconvDecode(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                 Encoding::Type type, const Policy& policy) {
  if (size == 0) return;
  iconv_t descriptor = Descriptors().Get(type, true);
  std::size_t estimate = type == Encoding::UTF16BE ? size / 2 : size;
  if (estimate == 0) estimate = 1;
  Convert(descriptor, out, estimate, data, size, 1, policy);
}

template <class Policy>
void IconvEncode(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                 Encoding::Type type, const Policy& policy) {
  if (size == 0) return;
  iconv_t descriptor = Descriptors().Get(type, false);
  const bool two_per_char = type == Encoding::FileSystem || type == Encoding::UTF16BE;
  Convert(descriptor, out, two_per_char ? size * 2 : size, reinterpret_cast<const char*>(data),
          size * sizeof(wchar_t), sizeof(wchar_t), policy);
}

template void IconvDecode(OutputWindow<wchar_t>&, const char*, std::size_t, Encoding::Type,
                          const ExceptionThrowPolicy&);
template void IconvDecode(OutputWindow<wchar_t>&, const char*, std::size_t, Encoding::Type,
                          const BaseReplacePolicy<wchar_t>&);
template void IconvEncode(OutputWindow<char>&, const wchar_t*, std::size_t, Encoding::Type,
                          const ExceptionThrowPolicy&);
template void IconvEncode(OutputWindow<char>&, const wchar_t*, std::size_t, Encoding::Type,
                          const BaseReplacePolicy<char>&);

}  // namespace detail
}  // namespace vuri
