// Embedded pictures and texts, compiled into the executable from resources/data.
#pragma once
#include <cstddef>
#include <string_view>

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// The table generated at build time; ends with an entry whose name is null.
extern const EmbeddedResource kEmbeddedResources[];

// The resource with this file name, or null when there is none.
const EmbeddedResource* FindEmbeddedResource(std::string_view name);
