// The process-wide sole-owner holder of the configuration files.
//
// A class T that derives from NorvSingleton<T> exists at most once per
// process: Instance() creates it on first use, DestroyInstance() discards it.
// The library instantiates the holder for CAppendixA and CAppendixP only.
//
// Threads: the first Instance() and every DestroyInstance() of a holder run
// while no other thread uses that holder or its object; in between, any number
// of threads may call Instance() and use the object as its class allows.
#ifndef VELLINEUTILS_NORV_SINGLETON_H_
#define VELLINEUTILS_NORV_SINGLETON_H_

#include <boost/scoped_ptr.hpp>

#include "vellineutils/export.h"

namespace norv {
namespace NorvSingleton_ {

// A base that makes its derived classes neither copyable nor assignable.
class noncopyable {
 protected:
  noncopyable() = default;
  ~noncopyable() = default;

 public:
  noncopyable(const noncopyable&) = delete;
  noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace NorvSingleton_

template <typename T>
// The process's one T: Instance() makes it on first use, DestroyInstance()
// discards it.
class VELLINEUTILS_API NorvSingleton : private NorvSingleton_::noncopyable {
 public:
  // The single T, created (and so its file read) on the first call. An error
  // raised while creating it passes to the caller and leaves the holder
  // empty, so a later call tries again. Never a null pointer.
  static T* Instance();

  // Destroys the single T, if there is one; the next Instance() creates a
  // new one. Pointers obtained before must not be used afterwards.
  static void DestroyInstance();

 protected:
  NorvSingleton() = default;
  virtual ~NorvSingleton() = default;

 private:
  static boost::scoped_ptr<T> s_spInst;
};

template <typename T>
T* NorvSingleton<T>::Instance() {
  if (!s_spInst) {
    T* pNew = new T();
    // reset() stores the new object first and then destroys any object that a
    // nested Instance() stored while T was being constructed.
    s_spInst.reset(pNew);
  }
  return s_spInst.get();
}

template <typename T>
void NorvSingleton<T>::DestroyInstance() {
  boost::scoped_ptr<T> spOld;
  spOld.swap(s_spInst);
}

}  // namespace norv

#endif  // VELLINEUTILS_NORV_SINGLETON_H_
