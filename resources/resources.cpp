// Look-up of the embedded resources by file name.
#include "resources/resources.h"

const EmbeddedResource* FindEmbeddedResource(std::string_view name) {
    for (const EmbeddedResource* r = kEmbeddedResources; r->name; ++r) {
        if (name == r->name) return r;
    }
    return nullptr;
}
