// The one export macro of the library.
//
// VELLINEUTILS_API marks the classes and free functions that make up the
// shared library's interface; everything else is hidden. Building the library
// defines VELLINEUTILS_BUILDING; code linked against the library's internal
// static form (its own tests) defines VELLINEUTILS_LINK_INTERNAL.
//
// Threads: a macro only; README.md ("Threads") gives the threading model.
#ifndef VELLINEUTILS_EXPORT_H_
#define VELLINEUTILS_EXPORT_H_

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VELLINEUTILS_BUILDING)
#define VELLINEUTILS_API __declspec(dllexport)
#elif defined(VELLINEUTILS_LINK_INTERNAL)
#define VELLINEUTILS_API
#else
#define VELLINEUTILS_API __declspec(dllimport)
#endif
#else
#define VELLINEUTILS_API __attribute__((visibility("default")))
#endif

#endif  // VELLINEUTILS_EXPORT_H_
