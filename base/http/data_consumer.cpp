#include "base/http/data_consumer.h"

namespace vuri {

IDataConsumer::~IDataConsumer() = default;

}  // namespace vuri
