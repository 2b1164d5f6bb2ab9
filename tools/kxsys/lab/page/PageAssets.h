// The page's files (HTML, CSS, JavaScript), built into the program from assets/ so that the page
// needs nothing from anywhere else.
#pragma once

#include <cstddef>
#include <string_view>

namespace kxsys::lab::page {

struct PageAsset {
    std::string_view path;        // "/", "/page.js"
    std::string_view contentType; // "text/html; charset=utf-8"
    std::string_view content;
};

// nullptr when no asset has the path.
const PageAsset *findPageAsset(std::string_view path);

} // namespace kxsys::lab::page
