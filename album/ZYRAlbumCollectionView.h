#pragma once
// The album grid's collection view: a vertical flow layout whose item and
// header sizes its layout resource sets ("itemSize", "headerReferenceSize").

#include <memory>

#include "ui/CollectionView.h"
#include "ui/LayoutProperties.h"

class ZYRAlbumCollectionView : public ui::CollectionView {
public:
    ZYRAlbumCollectionView();
    std::string className() const override { return "ZYRAlbumCollectionView"; }
    static const ui::LayoutPropertyTable& layoutProperties();

    ui::CollectionViewFlowLayout& flowLayout() const;
    void setItemSize(ui::Size size);
    void setHeaderReferenceSize(ui::Size size);
};
