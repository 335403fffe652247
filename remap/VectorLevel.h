#pragma once

// Hot loops built twice, for AVX2 and for any x86-64 processor, with the version to run
// chosen once at run time from what the processor has. Choosing through the loader (GCC's
// target_clones, an ifunc) is not to be had on Windows, and under ThreadSanitizer it runs
// before the sanitizer's run time is ready.

namespace tintwell {

enum class VectorLevel { Plain, Avx2 };

// What this processor runs, found on the first call.
inline VectorLevel vectorLevel() {
#if defined(__x86_64__) || defined(__i386__)
    static const VectorLevel level = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? VectorLevel::Avx2 : VectorLevel::Plain;
    }();
    return level;
#else
    return VectorLevel::Plain;
#endif
}

}  // namespace tintwell

// Defines `name` with the given return type and parameters as a call of `name##Body` (an
// always-inlined function with the loop), compiled once for each vector level; the version
// is chosen when the program starts and called through a pointer, as an ifunc would be.
// `args` is the parenthesised list of the parameters' names.
#if defined(__x86_64__) || defined(__i386__)
#define TINTWELL_VECTOR_VERSIONS(type, name, params, args)                                     \
    [[gnu::target("avx2")]] type name##Avx2 params {                                           \
        return name##Body args;                                                                \
    }                                                                                          \
    type name##Plain params {                                                                  \
        return name##Body args;                                                                \
    }                                                                                          \
    type(*const name##Chosen) params =                                                         \
        ::tintwell::vectorLevel() == ::tintwell::VectorLevel::Avx2 ? name##Avx2 : name##Plain; \
    type name params {                                                                         \
        return name##Chosen args;                                                              \
    }
#else
#define TINTWELL_VECTOR_VERSIONS(type, name, params, args) \
    type name params {                                     \
        return name##Body args;                            \
    }
#endif
