/* A host that binds the framework's plain-function exports by symbol name, as a C program
 * or a language runtime loading the library would: dlopen the library, dlsym every name,
 * call each and check its answer, then dlclose it. Written in C, so nothing here can reach a
 * C++ name.
 *
 * Each kind of host below runs in a process of its own, because what the library leaves
 * behind shows when that process exits: the host loads and unloads the library twice, checks
 * that each dlclose really unloaded it (and the platform library with it, unless the host
 * holds that one itself), and returns from main. A library that left its code in a static of
 * a library still loaded would be called there, after it is gone.
 *
 * Usage: plain_exports LIBRARY PLATFORM_LIBRARY */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

typedef const char* (*TextExport)(void);
typedef int (*IntExport)(void);
typedef const char* (*TextOfIdExport)(int);

struct Host {
    const char* name;
    int openMode;
    /* The host links the platform library itself, as the game's program does: it stays
     * loaded when the framework goes. */
    int holdsPlatform;
};

static const struct Host kHosts[] = {
    {"local", RTLD_NOW | RTLD_LOCAL, 0},
    {"global", RTLD_NOW | RTLD_GLOBAL, 0},
    {"local, platform held", RTLD_NOW | RTLD_LOCAL, 1},
    {"global, platform held", RTLD_NOW | RTLD_GLOBAL, 1},
};

static void* Bind(void* library, const char* name, int* failures) {
    void* symbol = dlsym(library, name);
    if (symbol == NULL) {
        printf("plain_exports: %s not found by name: %s\n", name, dlerror());
        ++*failures;
    }
    return symbol;
}

/* Binds and calls every export; returns the number of failures. */
static int CallExports(void* library) {
    static const char* const kTexts[] = {"__c_ios_get_idfa", "__c_ios_get_version", "__c_ios_get_device_name",
                                         "__c_ios_get_os_version"};
    const char* answers[4] = {NULL, NULL, NULL, NULL};
    int failures = 0;
    size_t i;
    IntExport ipad;
    IntExport connected;
    TextOfIdExport textOfId;
    void (*rateApp)(void);

    for (i = 0; i < 4; ++i) {
        TextExport text;
        *(void**)&text = Bind(library, kTexts[i], &failures);
        if (text == NULL) continue;
        answers[i] = text();
        if (answers[i] == NULL) {
            printf("plain_exports: %s returned no text\n", kTexts[i]);
            ++failures;
        } else {
            printf("%s: \"%s\"\n", kTexts[i], answers[i]);
        }
    }
    /* Every text is still there after the later calls (they live until the pool drains). */
    if (answers[0] != NULL && strlen(answers[0]) != 36) {
        printf("plain_exports: the advertising identifier is not UUID text\n");
        ++failures;
    }
    if (answers[2] != NULL && answers[2][0] == '\0') {
        printf("plain_exports: the device name is empty\n");
        ++failures;
    }
    if (answers[3] != NULL && strncmp(answers[3], "iOS ", 4) != 0) {
        printf("plain_exports: the system version does not start with \"iOS \"\n");
        ++failures;
    }
    /* A framework text by id: one that a table holds, and ids that none does. */
    *(void**)&textOfId = Bind(library, "__c_ios_get_str_id", &failures);
    if (textOfId != NULL) {
        static const struct {
            int id;
            const char* text;
        } kIds[] = {{100019, "Privacy Policy"}, {400, ""}, {-1, ""}, {999999999, ""}};
        const char* texts[sizeof kIds / sizeof kIds[0]];
        for (i = 0; i < sizeof kIds / sizeof kIds[0]; ++i) texts[i] = textOfId(kIds[i].id);
        /* Checked after all the calls: each text lives until the pool drains. */
        for (i = 0; i < sizeof kIds / sizeof kIds[0]; ++i) {
            if (texts[i] == NULL || strcmp(texts[i], kIds[i].text) != 0) {
                printf("plain_exports: __c_ios_get_str_id(%d) gave \"%s\", not \"%s\"\n", kIds[i].id,
                       texts[i] != NULL ? texts[i] : "(null)", kIds[i].text);
                ++failures;
            }
        }
    }
    *(void**)&ipad = Bind(library, "__c_ios_is_ipad", &failures);
    if (ipad != NULL) {
        const int answer = ipad();
        printf("__c_ios_is_ipad: %d\n", answer);
        if (answer != 0 && answer != 1) ++failures;
    }
    *(void**)&connected = Bind(library, "__c_wyx_ios_is_network_connected", &failures);
    if (connected != NULL && connected() != 1) {
        printf("plain_exports: __c_wyx_ios_is_network_connected is not 1\n");
        ++failures;
    }
    /* The rating prompt (a C++ entry point without arguments, bound by its mangled name): its
     * object posts as it ends, while the library is unloaded, and that post must leave nothing
     * of the platform's behind. */
    *(void**)&rateApp = Bind(library, "_ZN12WyxExtension11IOS_RateAppEv", &failures);
    if (rateApp != NULL) rateApp();
    return failures;
}

static int IsLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle == NULL) return 0;
    dlclose(handle);
    return 1;
}

/* One host's whole life; its exit status is the result. */
static int RunHost(const struct Host* host, const char* library, const char* platform) {
    void* heldPlatform = NULL;
    int failures = 0;
    int round;

    if (host->holdsPlatform) {
        heldPlatform = dlopen(platform, RTLD_NOW | RTLD_LOCAL);
        if (heldPlatform == NULL) {
            printf("plain_exports: cannot open %s: %s\n", platform, dlerror());
            return 1;
        }
    }
    for (round = 1; round <= 2; ++round) {
        void* handle = dlopen(library, host->openMode);
        if (handle == NULL) {
            printf("plain_exports: cannot open %s: %s\n", library, dlerror());
            return 1;
        }
        failures += CallExports(handle);
        if (dlclose(handle) != 0) {
            printf("plain_exports: dlclose failed: %s\n", dlerror());
            ++failures;
        }
        if (IsLoaded(library)) {
            printf("plain_exports: round %d: the library stays loaded after dlclose\n", round);
            ++failures;
        }
        if (!host->holdsPlatform && IsLoaded(platform)) {
            printf("plain_exports: round %d: the platform library stays loaded after the library is closed\n", round);
            ++failures;
        }
    }
    if (failures != 0) printf("plain_exports: %d failures\n", failures);
    /* The held platform library is left to the exit, as a program's own libraries are. */
    (void)heldPlatform;
    fflush(stdout);
    return failures != 0;
}

int main(int argc, char** argv) {
    size_t i;
    int failed = 0;

    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY PLATFORM_LIBRARY\n", argv[0]);
        return 2;
    }
    for (i = 0; i < sizeof kHosts / sizeof kHosts[0]; ++i) {
        int status = 0;
        pid_t child;
        printf("plain_exports: host \"%s\"\n", kHosts[i].name);
        fflush(stdout);
        child = fork();
        if (child < 0) {
            perror("plain_exports: fork");
            return 1;
        }
        /* The child returns from main through exit(), which runs every library's teardown. */
        if (child == 0) return RunHost(&kHosts[i], argv[1], argv[2]);
        if (waitpid(child, &status, 0) != child) {
            perror("plain_exports: waitpid");
            return 1;
        }
        if (WIFSIGNALED(status)) {
            printf("plain_exports: host \"%s\": killed by signal %d\n", kHosts[i].name, WTERMSIG(status));
            failed = 1;
        } else if (WEXITSTATUS(status) != 0) {
            printf("plain_exports: host \"%s\": exit status %d\n", kHosts[i].name, WEXITSTATUS(status));
            failed = 1;
        }
    }
    if (failed) return 1;
    printf("plain_exports: every export bound by name, and every host unloaded the library and exited cleanly\n");
    return 0;
}
