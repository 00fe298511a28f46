/*
 * Files a vertex attribute under its name; setting the same name again replaces the whole earlier
 * entry, its index included.
 */
#include "framework/backend/VertexLayout.h"

namespace WyxExtension::Backend {

void VertexLayout::setAttribute(const std::string& name, std::size_t index, VertexFormat format, std::size_t offset,
                                bool needToBeNormallized) {
    if (index == std::size_t(-1)) return;
    _attributes[name] = {name, format, offset, index, needToBeNormallized};
}

} // namespace WyxExtension::Backend
