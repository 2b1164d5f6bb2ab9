#include "lab/page/PageAssets.h"

#include "PageAssetData.h" // generated from assets/ by EmbedAssets.cmake

namespace kxsys::lab::page {

const PageAsset *findPageAsset(std::string_view path) {
    for (const PageAsset &asset : kPageAssetTable)
        if (asset.path == path)
            return &asset;
    return nullptr;
}

} // namespace kxsys::lab::page
