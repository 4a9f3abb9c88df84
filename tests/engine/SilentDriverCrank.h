#pragma once

#include <dlfcn.h>

namespace sonavel::test {

// The module the engine loads for "Silent Driver", whose switches only come when a test turns its
// crank: opened here first, the engine's own open of the same file gets the same instance.
class SilentDriverCrank {
public:
    using SwitchFn = bool (*)(long half);

    SilentDriverCrank() : module_(dlopen(SONAVEL_SILENT_DRIVER_MODULE, RTLD_NOW)) { }
    ~SilentDriverCrank()
    {
        if (module_ != nullptr) {
            dlclose(module_);
        }
    }
    SilentDriverCrank(const SilentDriverCrank&) = delete;
    SilentDriverCrank& operator=(const SilentDriverCrank&) = delete;

    // One buffer switch of the running stream on the caller's thread; null when the module is missing.
    SwitchFn Switch() const
    {
        return module_ != nullptr ? reinterpret_cast<SwitchFn>(dlsym(module_, "SonavelSilentDriverSwitch")) : nullptr;
    }

private:
    void* module_;
};

} // namespace sonavel::test
