// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioThreadWatch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// Counted only on the watched thread, while it is watched.
thread_local bool watching = false;
std::atomic<int> heapCalls { 0 }, locks { 0 };

using LockFunction = int (*) (pthread_mutex_t*);
const LockFunction realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

void noteHeapCall()
{
    if (watching)
        ++heapCalls;
}
} // namespace

// These replace the C library's for the whole process, the plug-in loaded into it included.
extern "C"
{
void* malloc (size_t size) { noteHeapCall(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size) { noteHeapCall(); return __libc_calloc (count, size); }
void* realloc (void* pointer, size_t size) { noteHeapCall(); return __libc_realloc (pointer, size); }
// Freeing nothing is no heap call: empty buffers' destructors do it.
void free (void* pointer)
{
    if (pointer != nullptr)
        noteHeapCall();
    __libc_free (pointer);
}

void* aligned_alloc (size_t alignment, size_t size) { noteHeapCall(); return __libc_memalign (alignment, size); }
void* memalign (size_t alignment, size_t size) { noteHeapCall(); return __libc_memalign (alignment, size); }

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteHeapCall();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (watching)
        ++locks;
    return realLock (mutex);
}
}

namespace kalvo::test
{
AudioThreadWatch::Scope::Scope (bool watch) { watching = watch; }
AudioThreadWatch::Scope::~Scope() { watching = false; }

void AudioThreadWatch::reset()
{
    ::heapCalls = 0;
    ::locks = 0;
}

int AudioThreadWatch::heapCalls() { return ::heapCalls.load(); }
int AudioThreadWatch::locks() { return ::locks.load(); }
} // namespace kalvo::test
