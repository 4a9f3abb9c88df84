#pragma once

namespace sonavel {

// The instruction sets beyond the x86-64 baseline that the vector paths of the sample code use,
// each looked up once; false on other processors, whose paths are the portable ones.
inline bool CpuHasSsse3() noexcept
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

inline bool CpuHasAvx2() noexcept
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace sonavel
