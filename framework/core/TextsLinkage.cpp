// The start-up code reaches the 8-bit text getter through a declaration with C++ linkage
// (a weak one, so that it links without the texts); the exported getter has C linkage.
// This definition answers the C++ name with the exported getter's text. It cannot sit in
// Texts.cpp, where the C declaration of the same name is visible.
namespace WyxExtension::String {
const char* INTERNAL_WYX_getString8(int id);
}

const char* GetString8(int id);
const char* GetString8(int id) { return WyxExtension::String::INTERNAL_WYX_getString8(id); }
