#pragma once
// An abstract reference-counted UI entity that can parse an XML description. Subclasses
// supply the two operations; nothing in the framework derives from it.
#include <cstdint>

#include "framework/netlib/Ref.h"
#include "framework/netlib/Types.h"

namespace WyxExtension {

class ui_entity : public netlib::Ref {
public:
    // Parse results, numbered as the parser generation the framework was written against
    // numbers them (15 is the empty document), whatever the installed parser's own numbers.
    enum XmlResult : int {
        XML_RESULT_SUCCESS = 0,
        XML_RESULT_NO_ATTRIBUTE = 1,
        XML_RESULT_WRONG_ATTRIBUTE_TYPE = 2,
        XML_RESULT_FILE_NOT_FOUND = 3,
        XML_RESULT_FILE_COULD_NOT_BE_OPENED = 4,
        XML_RESULT_FILE_READ_ERROR = 5,
        XML_RESULT_ELEMENT_MISMATCH = 6,
        XML_RESULT_PARSING_ELEMENT = 7,
        XML_RESULT_PARSING_ATTRIBUTE = 8,
        XML_RESULT_IDENTIFYING_TAG = 9,
        XML_RESULT_PARSING_TEXT = 10,
        XML_RESULT_PARSING_CDATA = 11,
        XML_RESULT_PARSING_COMMENT = 12,
        XML_RESULT_PARSING_DECLARATION = 13,
        XML_RESULT_PARSING_UNKNOWN = 14,
        XML_RESULT_EMPTY_DOCUMENT = 15,
        XML_RESULT_MISMATCHED_ELEMENT = 16,
        XML_RESULT_PARSING = 17,
        XML_RESULT_CAN_NOT_CONVERT_TEXT = 18,
        XML_RESULT_NO_TEXT_NODE = 19,
    };

    ui_entity();
    ~ui_entity() override = default;

    // Parses `length` bytes of `data` into a document that is then dropped. The caller's
    // buffer is only read; nesting deeper than the parser's limit fails with
    // XML_RESULT_PARSING, and text beside the root element (before, after or between
    // elements at the top) with XML_RESULT_PARSING_TEXT.
    int readDataXML(const char* data, uint32_t length);

    virtual void onLoad() = 0;
    virtual void onUnload() = 0;

protected:
    int32_t _value0 = 0;
    int32_t _value1 = 0;
    int32_t _value2 = 0;
    int32_t _value3 = 0;
    float _factor0 = 1;
    float _factor1 = 1;
    float _factor2 = 0;
    float _factor3 = 0;
    netlib::Color4B _color = netlib::Color4B::WHITE;
    int32_t _last = 0;
};

} // namespace WyxExtension
