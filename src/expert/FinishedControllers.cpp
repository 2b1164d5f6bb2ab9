#include "expert/FinishedControllers.h"

#include <atomic>

#include "expert/ModuleReference.h"
#include "runtime/tThreadControllerFactory.h"

namespace zu::expert {
namespace {

std::atomic<iThreadController *> kept{nullptr};

// With the module reference its worker held: the body has returned once destroy returns.
void destroyIfAny(iThreadController *controller) noexcept {
    if (controller == nullptr)
        return;
    tThreadControllerFactory::destroy(controller, nullptr);
    dropModuleReference();
}

} // namespace

void keepFinishedController(iThreadController *controller) noexcept { destroyIfAny(kept.exchange(controller)); }

void destroyFinishedController() noexcept { destroyIfAny(kept.exchange(nullptr)); }

} // namespace zu::expert
