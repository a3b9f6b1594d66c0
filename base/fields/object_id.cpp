#include "base/fields/object_id.h"

#include <istream>
#include <ostream>

#include "base/fields/text_codec.h"

namespace vuri {

bool ObjectId::operator<(const ObjectId& o) const {
  const size_t n = name_.size() < o.name_.size() ? name_.size() : o.name_.size();
  for (size_t i = 0; i < n; ++i) {
    const auto a = static_cast<uint32_t>(name_[i]);
    const auto b = static_cast<uint32_t>(o.name_[i]);
    if (a != b) return a < b;
  }
  if (name_.size() != o.name_.size()) return name_.size() < o.name_.size();
  if (!id_) return static_cast<bool>(o.id_);
  return o.id_ && *id_ < *o.id_;
}

namespace detail {

void WriteObjectId(const Allocator<wchar_t>& a, const ObjectId& id) {
  std::wstring text = id.Id() ? ToWString(*id.Id()) : std::wstring(L"null");
  if (!id.Name().empty()) {
    text += L',';
    text += id.Name();
  }
  a.Write(text);
}

ObjectId ParseObjectId(const StringView& text) {
  ObjectId result;
  const size_t comma = text.find(L",");
  const StringView id_part = comma == StringView::npos ? text : text.substr(0, comma);
  if (!(id_part == L"null")) result.SetId(DeStringifyOrThrow<long long>(id_part));
  if (comma != StringView::npos) result.SetName(text.substr(comma + 1).to_string());
  return result;
}

}  // namespace detail

std::wostream& operator<<(std::wostream& out, const ObjectId& id) { return out << ToWString(id); }

std::ostream& operator<<(std::ostream& out, const ObjectId& id) {
  return out << detail::EncodeStrict(ToWString(id), Encoding::CP1251);
}

std::wistream& operator>>(std::wistream& in, ObjectId& id) {
  id = detail::ParseObjectId(detail::ReadWord(in));
  return in;
}

std::istream& operator>>(std::istream& in, ObjectId& id) {
  const std::wstring word = detail::DecodeStrict(detail::ReadWord(in), Encoding::ASCII);
  id = detail::RethrowAsDeStringifyError([&] { return detail::ParseObjectId(word); });
  return in;
}

}  // namespace vuri
