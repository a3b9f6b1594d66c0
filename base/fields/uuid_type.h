#pragma once

// boost::uuids::uuid with default visibility. The library is built with
// hidden visibility, which would otherwise make every template instance
// over the UUID type (FieldValue<boost::uuids::uuid> and the UUID array
// value) internal to the library. Sources that instantiate or use those
// instances include this header before anything else that includes the
// Boost UUID header.

#pragma GCC visibility push(default)
#include <boost/uuid/uuid.hpp>
#pragma GCC visibility pop
