#include "base/fields/fld_fmt_data.h"

namespace vuri {

FldFmtData::~FldFmtData() = default;

FldFmtData& FldFmtData::operator=(const FldFmtData& other) {
  type_ = other.type_;
  name_ = other.name_;
  flags_ = other.flags_;
  return *this;
}

bool FldFmtData::IsEqual(const FldFmtData& other) const {
  if (type_ != other.type_) return false;
  if (name_ != other.name_) return false;
  return static_cast<uint32_t>(flags_) == static_cast<uint32_t>(other.flags_);
}

}  // namespace vuri
