#include "platform/backend/Backend.h"

#include "platform/backend/headless/HeadlessBackend.h"

namespace pickchar {

namespace {
std::unique_ptr<TBackend>& Current() {
    static std::unique_ptr<TBackend> backend = std::make_unique<THeadlessBackend>();
    return backend;
}
}  // namespace

TBackend& Backend() { return *Current(); }

void SetBackend(std::unique_ptr<TBackend> backend) {
    if (backend != nullptr) Current() = std::move(backend);
}

void MessageBeep(unsigned) { Backend().Beep(); }

}  // namespace pickchar
