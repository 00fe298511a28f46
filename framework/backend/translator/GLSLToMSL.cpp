/*
 * Turns one stage of GLSL ES 1.00 shader text into Metal source and reports the inputs, uniforms
 * and textures it declares. The text is preprocessed, split into tokens and rewritten as GLSL 4.50
 * with explicit locations, bindings and a single uniform block. That text is compiled to SPIR-V,
 * whose offsets and strides are then set to Metal's, and SPIRV-Cross prints the result as Metal. A
 * Rewrite carries the layout chosen during rewriting to the later steps, so their order is fixed.
 * The first step to fail ends the translation.
 */
#include "framework/backend/translator/GLSLToMSL.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>
#include <spirv_cross/spirv_cross_c.h>

namespace WyxExtension::Backend {

namespace {

// The block is written under this name by rewrite and found again by it in patchStrides, so both
// must use this constant.
constexpr const char* kBlockName = "zvUniforms";

// ---------------------------------------------------------------- tokens

enum class Tok { Space, Ident, Number, Punct, Directive };

// Tokens keep their exact text, white space included, so joining them in order gives the input
// back.
struct Token {
    Tok kind;
    std::string text;
};

bool identStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }

// Each token starts at i and ends before j. A character that fits no other kind becomes a
// one-character Punct, so "+=" gives two tokens. Comments have no kind of their own, as the
// preprocessor has already taken them out.
std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    bool lineStart = true;
    while (i < n) {
        char c = s[i];
        size_t j = i + 1;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            while (j < n && (s[j] == ' ' || s[j] == '\t' || s[j] == '\r' || s[j] == '\n')) ++j;
            std::string ws = s.substr(i, j - i);
            // A directive may have only white space before it on its line, so a newline sets the
            // flag and the first ordinary token clears it.
            if (ws.find('\n') != std::string::npos) lineStart = true;
            out.push_back({Tok::Space, ws});
            i = j;
            continue;
        }
        if (c == '#' && lineStart) {
            while (j < n && s[j] != '\n') ++j;
            out.push_back({Tok::Directive, s.substr(i, j - i)});
            i = j;
            continue;
        }
        lineStart = false;
        if (identStart(c)) {
            while (j < n && identChar(s[j])) ++j;
            out.push_back({Tok::Ident, s.substr(i, j - i)});
        } else if (c >= '0' && c <= '9') {
            while (j < n && (identChar(s[j]) || s[j] == '.')) ++j;
            out.push_back({Tok::Number, s.substr(i, j - i)});
        } else {
            out.push_back({Tok::Punct, std::string(1, c)});
        }
        i = j;
    }
    return out;
}

// ---------------------------------------------------------------- types and layout

struct TypeInfo {
    int basic; // 0 float, 1 int, 2 bool, 3 sampler
    int vec;
    // Columns; 1 for scalars and vectors, so sizes and slot counts can multiply by it without a
    // special case.
    int mat;
};

bool lookupType(const std::string& t, TypeInfo& out) {
    static const std::map<std::string, TypeInfo> types = {
        {"float", {0, 1, 1}},       {"vec2", {0, 2, 1}},  {"vec3", {0, 3, 1}},  {"vec4", {0, 4, 1}},
        {"int", {1, 1, 1}},         {"ivec2", {1, 2, 1}}, {"ivec3", {1, 3, 1}}, {"ivec4", {1, 4, 1}},
        {"bool", {2, 1, 1}},        {"bvec2", {2, 2, 1}}, {"bvec3", {2, 3, 1}}, {"bvec4", {2, 4, 1}},
        {"mat2", {0, 2, 2}},        {"mat3", {0, 3, 3}},  {"mat4", {0, 4, 4}},  {"sampler2D", {3, 1, 1}},
        {"samplerCube", {3, 1, 1}},
    };
    auto it = types.find(t);
    if (it == types.end()) return false;
    out = it->second;
    return true;
}

// Size and alignment of one element as Metal lays it out (a vector of three takes four).
void metalSizeAlign(const TypeInfo& t, uint32_t& size, uint32_t& align) {
    // A mat3 has three columns of 16 bytes, giving size 48 and align 16; a vec2 gives 8 and 8.
    uint32_t column = t.vec == 1 ? 4 : t.vec == 2 ? 8 : 16;
    size = column * uint32_t(t.mat);
    align = column;
}

const std::set<std::string>& renamedWords() {
    // Words GLSL ES 1.00 leaves free that the later language reserves or declares.
    static const std::set<std::string> words = {
        "texture", "sample",     "filter",   "input",    "output",   "common",        "partition", "active",
        "buffer",  "shared",     "coherent", "volatile", "restrict", "readonly",      "writeonly", "resource",
        "patch",   "subroutine", "smooth",   "flat",     "centroid", "noperspective", "superp",    "precise",
    };
    return words;
}

// Declarations and ordinary code both pass through here, so a renamed variable still matches its
// uses. A result is not looked up again: texture2D becomes texture, while a variable the shader
// itself calls texture becomes zv_texture, and the two stay apart.
std::string renameIdent(const std::string& w) {
    static const std::map<std::string, std::string> builtins = {
        {"texture2D", "texture"},         {"texture2DProj", "textureProj"},
        {"texture2DLod", "textureLod"},   {"texture2DProjLod", "textureProjLod"},
        {"textureCube", "texture"},       {"textureCubeLod", "textureLod"},
        {"gl_FragColor", "zv_FragColor"}, {"gl_FragData", "zv_FragData"},
    };
    auto it = builtins.find(w);
    if (it != builtins.end()) return it->second;
    if (renamedWords().count(w)) return "zv_" + w;
    return w;
}

struct Declarator {
    std::string name;
    // 0 means the name is not an array; parseDeclaration refuses a declared size below 1.
    int arraySize = 0;
};

struct Declaration {
    bool invariant = false;
    std::string storage; // attribute, varying, uniform
    std::string precision;
    std::string type;
    TypeInfo info{};
    std::vector<Declarator> names;
};

// An array size after preprocessing: integers with + - * / and brackets.
struct SizeParser {
    // Recursive descent: sum calls product and product calls primary, so * and / bind tighter than
    // + and -. For 2 * 3 + 1, product returns 6 and sum adds 1 to give 7. Once ok is false the
    // loops stop and the returned value means nothing.
    const std::vector<const Token*>& t;
    size_t i, end;
    bool ok = true;
    long primary() {
        if (i >= end) return ok = false, 0;
        const std::string& x = t[i]->text;
        if (x == "(") {
            ++i;
            long v = sum();
            if (i >= end || t[i]->text != ")") return ok = false, 0;
            ++i;
            return v;
        }
        if (x == "-") return ++i, -primary();
        if (t[i]->kind != Tok::Number) return ok = false, 0;
        char* stop = nullptr;
        // Base 0 reads octal and hexadecimal as GLSL writes them: 010 is 8 and 0x10 is 16.
        // Characters left over, as in 1.5 or 4u, fail the check below.
        long v = std::strtol(x.c_str(), &stop, 0);
        if (*stop != '\0' || v > 16777216) return ok = false, 0;
        ++i;
        return v;
    }
    long product() {
        long v = primary();
        while (ok && i < end && (t[i]->text == "*" || t[i]->text == "/")) {
            bool mul = t[i++]->text == "*";
            long r = primary();
            if (!mul && r == 0) return ok = false, 0;
            v = mul ? v * r : v / r;
            // Each result is held within 2 to the 24th either way, so the next multiplication fits
            // a 64-bit long.
            if (v > 16777216 || v < -16777216) return ok = false, 0;
        }
        return v;
    }
    long sum() {
        long v = product();
        while (ok && i < end && (t[i]->text == "+" || t[i]->text == "-")) {
            bool add = t[i++]->text == "+";
            long r = product();
            v = add ? v + r : v - r;
            if (v > 16777216 || v < -16777216) return ok = false, 0;
        }
        return v;
    }
};

bool evaluateSize(const std::vector<const Token*>& t, size_t begin, size_t end, long& out) {
    SizeParser p{t, begin, end};
    out = p.sum();
    // Tokens left after the expression, as in "4 4", are a failure too; empty brackets already
    // fail in primary.
    return p.ok && p.i == end;
}

// Parses "[invariant] storage [precision] type name[N], ... ;" from significant tokens.
bool parseDeclaration(const std::vector<const Token*>& t, Declaration& d, std::string& error) {
    size_t i = 0;
    auto is = [&](const char* w) { return i < t.size() && t[i]->text == w; };
    if (is("invariant")) d.invariant = true, ++i;
    if (i >= t.size()) return false;
    d.storage = t[i++]->text;
    if (is("lowp") || is("mediump") || is("highp")) d.precision = t[i++]->text;
    if (i >= t.size() || t[i]->kind != Tok::Ident) {
        error = "a " + d.storage + " declaration without a type";
        return false;
    }
    d.type = t[i++]->text;
    if (!lookupType(d.type, d.info)) {
        error = "a " + d.storage + " of type '" + d.type + "' is not supported";
        return false;
    }
    for (;;) {
        if (i >= t.size() || t[i]->kind != Tok::Ident) {
            error = "a " + d.storage + " declaration without a name";
            return false;
        }
        Declarator decl{t[i++]->text, 0};
        if (is("[")) {
            ++i;
            size_t close = i;
            while (close < t.size() && t[close]->text != "]") ++close;
            long n = 0;
            if (close >= t.size() || !evaluateSize(t, i, close, n)) {
                error = "the array size of '" + decl.name + "' is not a constant integer expression";
                return false;
            }
            if (n < 1 || n > 4096) {
                error = "the array size of '" + decl.name + "' is out of range";
                return false;
            }
            decl.arraySize = int(n);
            i = close + 1;
        }
        d.names.push_back(decl);
        if (is(",")) {
            ++i;
            continue;
        }
        if (is(";") && i + 1 == t.size()) return true;
        error = "unsupported " + d.storage + " declaration of '" + decl.name + "'";
        return false;
    }
}

// Writes the evaluated size, not the expression, so 2 * 3 comes out as [6] and the text can be
// placed ahead of any constant it was built from.
std::string typedName(const Declaration& d, const Declarator& n) {
    std::string s = (d.precision.empty() ? "" : d.precision + " ") + d.type + " " + renameIdent(n.name);
    if (n.arraySize) s += "[" + std::to_string(n.arraySize) + "]";
    return s;
}

struct Rewrite {
    std::string text;
    std::vector<GLSLVariable> inputs, uniforms, textures;
    uint32_t totalSize = 0;
    // Entry m of both lists belongs to entry m of uniforms; 0 means the member is not an array, or
    // not a matrix.
    std::vector<uint32_t> arrayStrides, matrixStrides; // per block member
};

// Works in three steps: it collects the interface declarations at file scope, gives them
// locations, bindings or offsets and builds their new text, then joins the tokens with those
// ranges swapped for the new text. The reported variables keep the source's names, while the text
// carries the renamed ones.
bool rewrite(bool vertex, const std::string& pre, Rewrite& r, std::string& error) {
    std::vector<Token> toks = tokenize(pre);
    // Significant-token statements at depth 0 that declare interface variables.
    struct Stmt {
        size_t begin, end; // token range, end past the ';'
        Declaration decl;
    };
    std::vector<Stmt> stmts;
    // Only braces change the depth, so function bodies and struct members are passed over and
    // nothing inside them is taken for a declaration.
    int depth = 0;
    bool statementStart = true;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token& tk = toks[i];
        if (tk.kind == Tok::Space || tk.kind == Tok::Directive) continue;
        if (tk.text == "{") ++depth;
        // A function body ends without a ';', so its closing brace must also allow a new statement
        // to begin.
        if (tk.text == "}") --depth, statementStart = depth == 0;
        if (depth != 0 || tk.kind == Tok::Punct) {
            if (depth == 0 && tk.text == ";") statementStart = true;
            continue;
        }
        if (!statementStart) continue;
        statementStart = false;
        size_t k = i;
        // What follows invariant may be a plain name, as in "invariant gl_Position;"; such a
        // statement is not collected and stays in the text.
        if (tk.text == "invariant") {
            ++k;
            while (k < toks.size() && toks[k].kind == Tok::Space) ++k;
        }
        if (k >= toks.size() || toks[k].kind != Tok::Ident) continue;
        const std::string& storage = toks[k].text;
        if (storage != "attribute" && storage != "varying" && storage != "uniform") continue;
        // Holds pointers into toks, which must not grow while they are in use.
        std::vector<const Token*> sig;
        size_t j = i;
        for (; j < toks.size(); ++j) {
            if (toks[j].kind == Tok::Space) continue;
            if (toks[j].kind == Tok::Directive) {
                error = "a preprocessor line inside a declaration";
                return false;
            }
            sig.push_back(&toks[j]);
            if (toks[j].text == ";") break;
        }
        if (j >= toks.size()) {
            error = "a declaration without ';'";
            return false;
        }
        // The range starts at i, not k, so a leading invariant is replaced with the rest.
        Stmt st{i, j + 1, {}};
        if (!parseDeclaration(sig, st.decl, error)) return false;
        if (storage == "attribute" && !vertex) {
            error = "an attribute in a fragment shader";
            return false;
        }
        stmts.push_back(st);
        i = j;
        statementStart = true;
    }

    // Varying locations by name, so both stages agree without seeing each other.
    std::map<std::string, int> varyingSlots;
    for (const Stmt& s : stmts)
        if (s.decl.storage == "varying")
            for (const Declarator& n : s.decl.names) varyingSlots[n.name] = s.decl.info.mat * std::max(n.arraySize, 1);
    // The map is ordered by name, not by declaration. With mat3 tbn and vec2 uv, tbn takes slots 0
    // to 2 and uv slot 3. The stages agree as long as both declare the same varyings with the same
    // types and array sizes.
    std::map<std::string, int> varyingLocation;
    int nextVarying = 0;
    for (auto& [name, slots] : varyingSlots) varyingLocation[name] = nextVarying, nextVarying += slots;

    // The uniform block's members at Metal's natural layout.
    std::string block;
    uint32_t offset = 0, maxAlign = 4;
    int attribute = 0, binding = 0;
    size_t firstUniform = SIZE_MAX;
    std::vector<std::string> replacement(stmts.size());
    for (size_t si = 0; si < stmts.size(); ++si) {
        const Declaration& d = stmts[si].decl;
        std::string& out = replacement[si];
        for (const Declarator& n : d.names) {
            GLSLVariable v{n.name, d.info.basic, d.info.vec, d.info.mat, n.arraySize, 0};
            if (d.storage == "attribute") {
                if (d.info.basic == 2 || d.info.basic == 3 || n.arraySize) {
                    error = "attribute '" + n.name + "' has a type no vertex format can feed";
                    return false;
                }
                v.location = attribute;
                out += "layout(location = " + std::to_string(attribute) + ") in " + typedName(d, n) + ";\n";
                // A matrix takes one location per column: after a mat4 at 0 the next attribute is
                // at 4.
                attribute += d.info.mat;
                r.inputs.push_back(v);
            } else if (d.storage == "varying") {
                if (d.info.basic != 0) {
                    error = "varying '" + n.name + "' is not of a float type";
                    return false;
                }
                out += std::string(d.invariant ? "invariant " : "") +
                       "layout(location = " + std::to_string(varyingLocation[n.name]) + ") " +
                       (vertex ? "out " : "in ") + typedName(d, n) + ";\n";
            } else if (d.info.basic == 3) {
                v.location = binding;
                out += "layout(set = 0, binding = " + std::to_string(binding) + ") uniform " + typedName(d, n) + ";\n";
                // An array takes one binding per element, so after a sampler array of two at 0 the
                // next sampler is at 2.
                binding += std::max(n.arraySize, 1);
                r.textures.push_back(v);
            } else {
                if (d.info.basic == 2) {
                    // Metal keeps booleans in single bytes, the intermediate form in words:
                    // no one layout serves both.
                    error = "uniform '" + n.name + "' is a bool; bool uniforms are not supported";
                    return false;
                }
                // The block replaces the first plain uniform and takes in the later ones, so its
                // members are declared before any code that uses them.
                if (firstUniform == SIZE_MAX) firstUniform = si;
                uint32_t size, align;
                metalSizeAlign(d.info, size, align);
                // Rounds up to the member's alignment. For float a, vec3 b, float c the offsets
                // are 0, 16 and 32; the end is 36 and the total size rounds up to 48.
                offset = (offset + align - 1) / align * align;
                // For a uniform, location is the byte offset in the block; patchStrides writes the
                // same value into the SPIR-V.
                v.location = int(offset);
                block += "    layout(offset = " + std::to_string(offset) + ") " + typedName(d, n) + ";\n";
                r.arrayStrides.push_back(n.arraySize ? size : 0);
                r.matrixStrides.push_back(d.info.mat > 1 ? size / uint32_t(d.info.mat) : 0);
                offset += size * uint32_t(std::max(n.arraySize, 1));
                maxAlign = std::max(maxAlign, align);
                r.uniforms.push_back(v);
            }
        }
    }
    r.totalSize = r.uniforms.empty() ? 0 : (offset + maxAlign - 1) / maxAlign * maxAlign;
    if (firstUniform != SIZE_MAX)
        replacement[firstUniform] = "layout(set = 1, binding = 0, scalar) uniform " + std::string(kBlockName) + " {\n" +
                                    block + "};\n" + replacement[firstUniform];

    // Scalar layout makes the explicit offsets acceptable: no member is larger under its rules
    // than under Metal's, so an offset cannot fall inside the member before it. Under std140 a
    // float array would step 16 bytes instead of 4.
    std::string text = "#version 450\n#extension GL_EXT_scalar_block_layout : require\n";
    bool usesFragData = false, usesFragColor = false;
    for (const Token& t : toks) {
        if (t.text == "gl_FragData") usesFragData = true;
        if (t.text == "gl_FragColor") usesFragColor = true;
    }
    // renameIdent turns the old built-in outputs into these names, so they need declarations of
    // their own when the shader uses them.
    if (!vertex && usesFragColor) text += "layout(location = 0) out vec4 zv_FragColor;\n";
    if (!vertex && usesFragData) text += "layout(location = 0) out vec4 zv_FragData[1];\n";
    size_t next = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (next < stmts.size() && i == stmts[next].begin) {
            text += replacement[next];
            i = stmts[next].end - 1;
            ++next;
            continue;
        }
        const Token& t = toks[i];
        if (t.kind == Tok::Directive) {
            // Versions and extensions belong to the language the text was written in.
            size_t a = t.text.find_first_not_of(" \t", 1);
            size_t b = a == std::string::npos ? a : t.text.find_first_of(" \t", a);
            std::string word = a == std::string::npos ? "" : t.text.substr(a, b == std::string::npos ? b : b - a);
            // The text already starts with its own version line, which has to come first, so the
            // source's must go; other directives are copied.
            if (word == "version" || word == "extension" || word == "line" || word == "pragma") continue;
            text += t.text;
        } else if (t.kind == Tok::Ident) {
            text += renameIdent(t.text);
        } else {
            text += t.text;
        }
    }
    r.text = text;
    return true;
}

// ---------------------------------------------------------------- glslang

void initGlslang() {
    // The library needs this process-wide setup before other calls, and call_once keeps concurrent
    // first translations from racing on it.
    static std::once_flag once;
    std::call_once(once, [] { glslang_initialize_process(); });
}

// One mode reads ES 1.00 for preprocessing, the other 4.50 under Vulkan rules for SPIR-V 1.0. The
// struct holds only a pointer to the text, so the caller's string must outlive its use.
glslang_input_t makeInput(bool vertex, const char* code, bool vulkan) {
    glslang_input_t in{};
    in.language = GLSLANG_SOURCE_GLSL;
    in.stage = vertex ? GLSLANG_STAGE_VERTEX : GLSLANG_STAGE_FRAGMENT;
    in.client = vulkan ? GLSLANG_CLIENT_VULKAN : GLSLANG_CLIENT_NONE;
    in.client_version = vulkan ? GLSLANG_TARGET_VULKAN_1_0 : glslang_target_client_version_t(0);
    in.target_language = vulkan ? GLSLANG_TARGET_SPV : GLSLANG_TARGET_NONE;
    in.target_language_version = vulkan ? GLSLANG_TARGET_SPV_1_0 : glslang_target_language_version_t(0);
    in.code = code;
    in.default_version = vulkan ? 450 : 100;
    in.default_profile = vulkan ? GLSLANG_NO_PROFILE : GLSLANG_ES_PROFILE;
    // Not forced, so a #version line in the text wins over the defaults above.
    in.force_default_version_and_profile = 0;
    in.forward_compatible = 0;
    in.messages =
        vulkan ? glslang_messages_t(GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT) : GLSLANG_MSG_DEFAULT_BIT;
    in.resource = glslang_default_resource();
    return in;
}

// Expands macros and resolves conditionals, so rewrite sees only the live branches. The result or
// log belongs to the shader object and is copied out before that is deleted.
bool preprocessES(bool vertex, const std::string& source, std::string& out, std::string& error) {
    glslang_input_t in = makeInput(vertex, source.c_str(), false);
    glslang_shader_t* sh = glslang_shader_create(&in);
    if (!sh) {
        error = "the GLSL front end could not start";
        return false;
    }
    bool ok = glslang_shader_preprocess(sh, &in);
    if (ok)
        out = glslang_shader_get_preprocessed_code(sh);
    else
        error = glslang_shader_get_info_log(sh);
    glslang_shader_delete(sh);
    return ok;
}

bool compileSpirv(bool vertex, const std::string& text, std::vector<uint32_t>& spirv, std::string& error) {
    glslang_input_t in = makeInput(vertex, text.c_str(), true);
    glslang_shader_t* sh = glslang_shader_create(&in);
    if (!sh) {
        error = "the GLSL front end could not start";
        return false;
    }
    // Parsing reads the preprocessed text, so the order is fixed, and && skips it after a failure.
    bool ok = glslang_shader_preprocess(sh, &in) && glslang_shader_parse(sh, &in);
    if (!ok) {
        error = glslang_shader_get_info_log(sh);
        glslang_shader_delete(sh);
        return false;
    }
    glslang_program_t* prog = glslang_program_create();
    glslang_program_add_shader(prog, sh);
    ok = glslang_program_link(prog, GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT);
    if (!ok) {
        error = glslang_program_get_info_log(prog);
    } else {
        glslang_program_SPIRV_generate(prog, in.stage);
        size_t n = glslang_program_SPIRV_get_size(prog);
        spirv.resize(n);
        if (n) glslang_program_SPIRV_get(prog, spirv.data());
        if (!n) {
            ok = false;
            error = "no intermediate code was generated";
        }
    }
    // The program refers to the shader added to it, so it is deleted first.
    glslang_program_delete(prog);
    glslang_shader_delete(sh);
    return ok;
}

// The front end lays the block out by its own rules; strides are set to Metal's here,
// where the rewritten text could not say them (a vec3 array steps 16, a mat3 column 16).
bool patchStrides(std::vector<uint32_t>& w, const Rewrite& r, std::string& error) {
    enum { OpName = 5, OpTypeArray = 28, OpTypeStruct = 30, OpDecorate = 71, OpMemberDecorate = 72 };
    enum { ArrayStride = 6, MatrixStride = 7, Offset = 35 };
    if (w.size() < 5) {
        error = "intermediate code too short";
        return false;
    }
    // Three walks are needed because SPIR-V places names and decorations ahead of types: the first
    // finds the struct id by name, the second its member types, and only then can the third tell
    // which array decorations belong to the block.
    uint32_t blockId = 0;
    std::vector<uint32_t> members;
    auto each = [&](auto fn) {
        // Five header words precede the instructions. The high half of an instruction's first word
        // is its length in words, the low half its opcode. A length of 0 would never advance and
        // one past the end would read outside the vector, so both stop the walk.
        for (size_t i = 5; i < w.size();) {
            uint32_t count = w[i] >> 16, op = w[i] & 0xFFFF;
            if (count == 0 || i + count > w.size()) return false;
            fn(op, i, count);
            i += count;
        }
        return true;
    };
    bool walked = each([&](uint32_t op, size_t i, uint32_t count) {
        if (op == OpName && count >= 3 &&
            std::strncmp(reinterpret_cast<const char*>(&w[i + 2]), kBlockName, (count - 2) * 4) == 0)
            blockId = w[i + 1];
    });
    if (!walked) {
        error = "malformed intermediate code";
        return false;
    }
    if (r.uniforms.empty()) return true;
    each([&](uint32_t op, size_t i, uint32_t count) {
        if (op == OpTypeStruct && w[i + 1] == blockId)
            members.assign(w.begin() + long(i) + 2, w.begin() + long(i) + count);
    });
    // The layout lists are indexed by member number, so the counts must agree before they are
    // used.
    if (members.size() != r.uniforms.size()) {
        error = "the uniform block lost members on the way";
        return false;
    }
    // ArrayStride decorates the array type, not the member, so it is looked up by type id. Members
    // that share a type also share its element type, and so the stride.
    std::map<uint32_t, uint32_t> arrayStride; // array type id -> stride
    for (size_t m = 0; m < members.size(); ++m)
        if (r.arrayStrides[m]) arrayStride[members[m]] = r.arrayStrides[m];
    each([&](uint32_t op, size_t i, uint32_t count) {
        if (op == OpMemberDecorate && count >= 5 && w[i + 1] == blockId && w[i + 2] < members.size()) {
            uint32_t m = w[i + 2];
            if (w[i + 3] == Offset) w[i + 4] = uint32_t(r.uniforms[m].location);
            // MatrixStride sits on the member, even for an array of matrices; a mat3 laid out at
            // 12 bytes per column is set to 16.
            if (w[i + 3] == MatrixStride && r.matrixStrides[m]) w[i + 4] = r.matrixStrides[m];
        }
        if (op == OpDecorate && count >= 4 && w[i + 2] == ArrayStride) {
            auto it = arrayStride.find(w[i + 1]);
            if (it != arrayStride.end()) w[i + 3] = it->second;
        }
    });
    return true;
}

// ---------------------------------------------------------------- SPIRV-Cross

void crossError(void* user, const char* text) { *static_cast<std::string*>(user) = text ? text : ""; }

// The context owns the parsed module, the compiler and the printed source, so destroying it at the
// single exit frees them all, and the source is copied to out before that. The do loop runs once;
// each break inside it leads to that exit.
bool emitMetal(bool vertex, const std::vector<uint32_t>& spirv, const Rewrite& r, std::string& out,
               std::string& error) {
    spvc_context ctx = nullptr;
    if (spvc_context_create(&ctx) != SPVC_SUCCESS) {
        error = "the Metal back end could not start";
        return false;
    }
    std::string crossMessage;
    spvc_context_set_error_callback(ctx, crossError, &crossMessage);
    bool ok = false;
    do {
        spvc_parsed_ir ir = nullptr;
        if (spvc_context_parse_spirv(ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS) break;
        spvc_compiler comp = nullptr;
        if (spvc_context_create_compiler(ctx, SPVC_BACKEND_MSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &comp) !=
            SPVC_SUCCESS)
            break;
        spvc_compiler_options opts = nullptr;
        if (spvc_compiler_create_compiler_options(comp, &opts) != SPVC_SUCCESS) break;
        spvc_compiler_options_set_uint(opts, SPVC_COMPILER_OPTION_MSL_PLATFORM, SPVC_MSL_PLATFORM_IOS);
        spvc_compiler_options_set_uint(opts, SPVC_COMPILER_OPTION_MSL_VERSION, SPVC_MAKE_MSL_VERSION(2, 0, 0));
        if (spvc_compiler_install_compiler_options(comp, opts) != SPVC_SUCCESS) break;
        SpvExecutionModel model = vertex ? SpvExecutionModelVertex : SpvExecutionModelFragment;
        spvc_msl_resource_binding b;
        spvc_msl_resource_binding_init(&b);
        b.stage = model;
        b.desc_set = 1;
        b.binding = 0;
        // The uniform block, which rewrite put in set 1 at binding 0, becomes Metal buffer 1.
        b.msl_buffer = 1;
        spvc_compiler_msl_add_resource_binding(comp, &b);
        for (const GLSLVariable& t : r.textures)
            for (int k = 0; k < std::max(t.arraySize, 1); ++k) {
                spvc_msl_resource_binding tb;
                spvc_msl_resource_binding_init(&tb);
                tb.stage = model;
                tb.desc_set = 0;
                tb.binding = unsigned(t.location + k);
                // Texture and sampler share one index, the reported location plus k within an
                // array, so a caller can bind both by it.
                tb.msl_texture = tb.msl_sampler = unsigned(t.location + k);
                spvc_compiler_msl_add_resource_binding(comp, &tb);
            }
        // Each stage gets its own function name, which code loading the Metal source has to ask
        // for.
        if (spvc_compiler_rename_entry_point(comp, "main", vertex ? "xlatMtlMain1" : "xlatMtlMain2", model) !=
            SPVC_SUCCESS)
            break;
        const char* src = nullptr;
        if (spvc_compiler_compile(comp, &src) != SPVC_SUCCESS || !src) break;
        out = src;
        ok = true;
    } while (false);
    if (!ok) error = crossMessage.empty() ? "the Metal back end refused the shader" : crossMessage;
    spvc_context_destroy(ctx);
    return ok;
}

} // namespace

// Stage 0 is vertex and any other value is taken as fragment. ok stays false on each early return.
// The SPIR-V is written straight into the result, so it may be filled even on failure, while the
// variable lists are handed over only on success.
GLSLTranslation translateGLSLToMSL(int stage, const std::string& source) {
    GLSLTranslation t;
    bool vertex = stage == 0;
    // The front end is given a C string, which ends at the first NUL, so the rest would be dropped
    // without notice.
    if (source.find('\0') != std::string::npos) {
        t.error = "the shader text holds a NUL byte";
        return t;
    }
    initGlslang();
    std::string pre;
    if (!preprocessES(vertex, source, pre, t.error)) return t;
    Rewrite r;
    if (!rewrite(vertex, pre, r, t.error)) return t;
    if (!compileSpirv(vertex, r.text, t.spirv, t.error)) return t;
    if (!patchStrides(t.spirv, r, t.error)) return t;
    if (!emitMetal(vertex, t.spirv, r, t.metalSource, t.error)) return t;
    // Moved only now, because patchStrides and emitMetal still read these lists.
    t.inputs = std::move(r.inputs);
    t.uniforms = std::move(r.uniforms);
    t.textures = std::move(r.textures);
    t.uniformTotalSize = r.totalSize;
    t.ok = true;
    return t;
}

} // namespace WyxExtension::Backend
