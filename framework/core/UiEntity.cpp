#include "framework/core/UiEntity.h"

#include <tinyxml2.h>

namespace WyxExtension {

namespace {
int ToResult(tinyxml2::XMLError e) {
    using namespace tinyxml2;
    switch (e) {
    case XML_SUCCESS: return ui_entity::XML_RESULT_SUCCESS;
    case XML_NO_ATTRIBUTE: return ui_entity::XML_RESULT_NO_ATTRIBUTE;
    case XML_WRONG_ATTRIBUTE_TYPE: return ui_entity::XML_RESULT_WRONG_ATTRIBUTE_TYPE;
    case XML_ERROR_FILE_NOT_FOUND: return ui_entity::XML_RESULT_FILE_NOT_FOUND;
    case XML_ERROR_FILE_COULD_NOT_BE_OPENED: return ui_entity::XML_RESULT_FILE_COULD_NOT_BE_OPENED;
    case XML_ERROR_FILE_READ_ERROR: return ui_entity::XML_RESULT_FILE_READ_ERROR;
    case XML_ERROR_PARSING_ELEMENT: return ui_entity::XML_RESULT_PARSING_ELEMENT;
    case XML_ERROR_PARSING_ATTRIBUTE: return ui_entity::XML_RESULT_PARSING_ATTRIBUTE;
    case XML_ERROR_PARSING_TEXT: return ui_entity::XML_RESULT_PARSING_TEXT;
    case XML_ERROR_PARSING_CDATA: return ui_entity::XML_RESULT_PARSING_CDATA;
    case XML_ERROR_PARSING_COMMENT: return ui_entity::XML_RESULT_PARSING_COMMENT;
    case XML_ERROR_PARSING_DECLARATION: return ui_entity::XML_RESULT_PARSING_DECLARATION;
    case XML_ERROR_PARSING_UNKNOWN: return ui_entity::XML_RESULT_PARSING_UNKNOWN;
    case XML_ERROR_EMPTY_DOCUMENT: return ui_entity::XML_RESULT_EMPTY_DOCUMENT;
    case XML_ERROR_MISMATCHED_ELEMENT: return ui_entity::XML_RESULT_MISMATCHED_ELEMENT;
    case XML_CAN_NOT_CONVERT_TEXT: return ui_entity::XML_RESULT_CAN_NOT_CONVERT_TEXT;
    case XML_NO_TEXT_NODE: return ui_entity::XML_RESULT_NO_TEXT_NODE;
    default: return ui_entity::XML_RESULT_PARSING; // general parse failure, depth limit
    }
}

bool IsTextBesideRoot(const tinyxml2::XMLNode* node) {
    const tinyxml2::XMLText* text = node->ToText();
    if (text == nullptr) return false;
    if (text->CData()) return true;
    for (const char* c = text->Value(); *c != 0; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return true;
    }
    return false;
}

} // namespace

ui_entity::ui_entity() = default;

int ui_entity::readDataXML(const char* data, uint32_t length) {
    if (!data && length != 0) return XML_RESULT_PARSING;
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    // The parser copies the bytes and terminates its own copy, so the caller's buffer
    // needs no spare byte and is never written.
    if (length == 0) return XML_RESULT_EMPTY_DOCUMENT;
    const tinyxml2::XMLError parsed = doc.Parse(data, length);
    if (parsed != tinyxml2::XML_SUCCESS) return ToResult(parsed);
    // The parser keeps text beside the root element as a node of the document ("x<a/>" and
    // "<a/>y<b/>" parse); a description is one element, so such text is a text error.
    for (const tinyxml2::XMLNode* node = doc.FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (IsTextBesideRoot(node)) return XML_RESULT_PARSING_TEXT;
    }
    return XML_RESULT_SUCCESS;
}

} // namespace WyxExtension
