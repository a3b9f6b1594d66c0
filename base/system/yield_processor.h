#pragma once

#include "base/export.h"
#include "base/methods/factory.h"
#include "base/system/wait_time.h"

namespace vuri {

class Waitable;

// Process-wide hook through which a cooperative scheduler may run other work
// while a thread is about to block. Every blocking wait of a waitable offers
// itself here first; without an installed processor the offers return at
// once.
class VURI_EXPORT YieldProcessor : public Factory::BaseFactoryObject<YieldProcessor> {
 public:
  virtual ~YieldProcessor();

  virtual void Yield() = 0;
  virtual void Yield(const DateTime& deadline) = 0;
  // |waitable| is about to be waited for (until |deadline|).
  virtual void Yield(Waitable& waitable) = 0;
  virtual void Yield(Waitable& waitable, const DateTime& deadline) = 0;

  // The processor of the factory's current item, or null.
  static YieldProcessor* Instance();
};

// The process-wide registration point of the yield processor (empty unless
// somebody registers an item).
VURI_EXPORT Factory::AbstractFactory& GetYieldProcessorFactory();

// Forward to the installed processor; return at once without one.
VURI_EXPORT void Yield();
VURI_EXPORT void Yield(const DateTime& deadline);
VURI_EXPORT void Yield(Waitable& waitable);
VURI_EXPORT void Yield(Waitable& waitable, const DateTime& deadline);

}  // namespace vuri
