#include "base/system/yield_processor.h"

namespace vuri {

YieldProcessor::~YieldProcessor() = default;

Factory::AbstractFactory& GetYieldProcessorFactory() {
  static Factory::AbstractFactory factory;
  return factory;
}

YieldProcessor* YieldProcessor::Instance() {
  return Factory::GetInstance<YieldProcessor>(GetYieldProcessorFactory());
}

void Yield() {
  if (YieldProcessor* processor = YieldProcessor::Instance()) processor->Yield();
}

void Yield(const DateTime& deadline) {
  if (YieldProcessor* processor = YieldProcessor::Instance()) processor->Yield(deadline);
}

void Yield(Waitable& waitable) {
  if (YieldProcessor* processor = YieldProcessor::Instance()) processor->Yield(waitable);
}

void Yield(Waitable& waitable, const DateTime& deadline) {
  if (YieldProcessor* processor = YieldProcessor::Instance()) processor->Yield(waitable, deadline);
}

}  // namespace vuri
