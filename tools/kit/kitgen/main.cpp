// zv_kitgen: writes the sample data kit into a folder, or checks one.
//   zv_kitgen OUT --shaders DIR --font TTF     generate
//   zv_kitgen --validate KIT        validate
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kit/KitGenerator.h"
#include "tools/kit/Manifest.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--validate") {
        std::vector<std::string> problems;
        if (zvkit::ValidateKit(args[1], &problems)) return 0;
        for (const std::string& p : problems) std::fprintf(stderr, "zv_kitgen: %s\n", p.c_str());
        return 1;
    }
    if (args.size() == 5 && args[1] == "--shaders" && args[3] == "--font") {
        zvkit::KitOptions options;
        options.shaderDir = args[2];
        options.fontPath = args[4];
        std::string error;
        if (!zvkit::GenerateKitFolder(options, args[0], &error)) {
            std::fprintf(stderr, "zv_kitgen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: zv_kitgen OUT --shaders DIR --font TTF | zv_kitgen --validate KIT\n");
    return 2;
}
