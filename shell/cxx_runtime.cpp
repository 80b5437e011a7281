// The few pieces of the C++ runtime that Glimvane's code reaches, replaced by the least that does
// the same job here. The program is built without exceptions, so an allocation that fails or a
// container that would outgrow its address space can only end it; the runtime's own versions
// would first build an exception object, and in a static build bring its exception handling,
// type information, string classes and thread library along (about 140 KB in all).
//
// This must be an object of the executable itself to take the library's place; the tests, which
// use exceptions, keep the runtime's own versions.

#include <cstddef>
#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) std::abort();
    return memory;
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

#if defined(__GLIBCXX__)
namespace std {
// What libstdc++'s containers call where they would throw.
void __throw_length_error(const char*)
{
    std::abort();
}
void __throw_bad_alloc()
{
    std::abort();
}
void __throw_bad_array_new_length()
{
    std::abort();
}
} // namespace std

// The default terminate handler prints the demangled type of the exception that escaped, and so
// links in a 45 KB demangler. Glimvane has no console to print to: ending at once is all that
// handler could usefully do.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx
#endif
