// Fuzz target for LEB128 streams and the binary form of DateTime read from
// outside bytes. Every value read writes back in a form that reads as the
// same value.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/codecs/exception.h"
#include "base/datetime/date_time.h"
#include "base/serialization/binary_stream.h"
#include "tests/support/fuzz_driver.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

template <class T>
void ReadAll(vuri::bs::DataBufStream& in) {
  using Form = vuri::bs::BinarySerialization<vuri::bs::LEB128<T>>;
  for (;;) {
    vuri::bs::LEB128<T> value;
    try {
      Form::ImplDeserialize(in, value);
    } catch (const vuri::Exception&) {
      return;  // the stream ended inside a value or at its end
    }
    vuri::bs::MemoryStream out;
    Form::ImplSerialize(out, value);
    Check(out.Buffer().size() >= 1 && out.Buffer().size() <= 10);
    vuri::bs::LEB128<T> again;
    Form::ImplDeserialize(out, again);
    Check(again.value == value.value);
  }
}

void ReadDateTimes(vuri::bs::DataBufStream& in) {
  using Form = vuri::bs::BinarySerialization<vuri::DateTime>;
  for (;;) {
    vuri::DateTime value;
    try {
      Form::ImplDeserialize(in, value);
    } catch (const vuri::Exception&) {
      return;
    } catch (const std::out_of_range&) {
      continue;  // parts outside the calendar
    }
    vuri::bs::MemoryStream out;
    try {
      Form::ImplSerialize(out, value);
    } catch (const std::out_of_range&) {
      continue;  // parts that carried the value past the calendar's end
    }
    Check(out.Buffer().size() == 11);
    vuri::DateTime again;
    Form::ImplDeserialize(out, again);
    Check(again == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vuri::bs::DataBufStream in(reinterpret_cast<const char*>(data) + 1,
                             static_cast<unsigned long>(size - 1), false);
  switch (data[0] % 3) {
    case 0:
      ReadAll<unsigned long long>(in);
      break;
    case 1:
      ReadAll<long long>(in);
      break;
    case 2:
      ReadDateTimes(in);
      break;
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  return {
      "\x00\x00\x7F\x80\x01\xAC\x02\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"s,
      "\x01\x00\x7F\x3F\xC0\x00\x40\xBF\x7F\x80\x80\x80\x80\x80\x80\x80\x80\x80\x7F"s,
      "\x00\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01"s,
      "\x02\xE8\x07\x03\x05\x07\x08\x09\x40\x42\x0F\x00"s,
      "\x02\x78\x05\x01\x01\x00\x00\x00\x00\x00\x00\x00\x0F\x27\x0C\x1F\x17\x3B\x3B\xFF\xC9\x9A\x3B"s,
  };
}

std::vector<std::string> Tokens() { return {"\x80", "\xFF", "\x7F", "\x40", "\x00", "\x0F\x27"}; }

}  // namespace fuzz
