/* Preloaded right after the AddressSanitizer runtime by the sanitizer run of
 * ./test, which loads the sanitized libraries into programs that are not
 * instrumented themselves (the test programs, the program they start).
 *
 * An instrumented program starts the runtime from its own pre-initialisers,
 * before any library's constructor runs. These programs do not, so the
 * runtime starts at the first call it intercepts, which can come from inside
 * another library's constructor. libgpg-error's (loaded by every program
 * here, through D-Bus and systemd) calls bindtextdomain, which takes glibc's
 * gettext lock for writing and then allocates: the runtime starts there, and
 * while starting it asks dlerror for a message, which reads that same lock.
 * glibc refuses the read lock to its own writer, but the message code
 * releases it all the same, and bindtextdomain releases it once more: the
 * lock's count of readers falls below zero, and the next writer (glib binding
 * its texts when libsecret makes its first task) waits for ever.
 *
 * glibc has three calls that take that lock for writing and then allocate:
 * bindtextdomain, bind_textdomain_codeset and textdomain. The runtime
 * intercepts textdomain itself and starts before it passes the call on (so
 * with GCC 12's runtime, textdomain below is reached from its interceptor,
 * the runtime already started); it does not intercept the other two. Each of
 * the three here starts the runtime before passing the call to glibc, so a
 * library constructor may call any of them first, whatever the runtime
 * intercepts. Starting it is idempotent; everything else passes straight to
 * glibc.
 */
#define _GNU_SOURCE
#include <dlfcn.h>

void __asan_init(void);

typedef char* (*BindFunction)(const char*, const char*);

static char* forward(const char* name, BindFunction* real, const char* domain, const char* value)
{
    __asan_init();
    if (!*real)
        *real = (BindFunction)dlsym(RTLD_NEXT, name);
    return *real ? (*real)(domain, value) : 0;
}

__attribute__((visibility("default"))) char* bindtextdomain(const char* domain, const char* directory)
{
    static BindFunction real;
    return forward("bindtextdomain", &real, domain, directory);
}

__attribute__((visibility("default"))) char* bind_textdomain_codeset(const char* domain, const char* codeset)
{
    static BindFunction real;
    return forward("bind_textdomain_codeset", &real, domain, codeset);
}

typedef char* (*DomainFunction)(const char*);

__attribute__((visibility("default"))) char* textdomain(const char* domain)
{
    static DomainFunction real;
    __asan_init();
    if (!real)
        real = (DomainFunction)dlsym(RTLD_NEXT, "textdomain");
    return real ? real(domain) : 0;
}
