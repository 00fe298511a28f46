/* A host that binds the framework's plain-function exports by symbol name, as a C program
 * or a language runtime loading the library would: dlopen the library, dlsym every name,
 * call each and check its answer. Written in C, so nothing here can reach a C++ name.
 *
 * Usage: plain_exports LIBRARY */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef const char* (*TextExport)(void);
typedef int (*IntExport)(void);

static void* Bind(void* library, const char* name, int* failures) {
    void* symbol = dlsym(library, name);
    if (symbol == NULL) {
        printf("plain_exports: %s not found by name: %s\n", name, dlerror());
        ++*failures;
    }
    return symbol;
}

int main(int argc, char** argv) {
    static const char* const kTexts[] = {"__c_ios_get_idfa", "__c_ios_get_version", "__c_ios_get_device_name",
                                         "__c_ios_get_os_version"};
    const char* answers[4] = {NULL, NULL, NULL, NULL};
    int failures = 0;
    void* library;
    size_t i;
    IntExport ipad;
    IntExport connected;

    if (argc != 2) {
        fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("plain_exports: cannot open %s: %s\n", argv[1], dlerror());
        return 1;
    }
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
    if (failures != 0) {
        printf("plain_exports: %d failures\n", failures);
        return 1;
    }
    printf("plain_exports: every export bound by name\n");
    return 0;
}
