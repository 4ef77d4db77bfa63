/*
 * Lets the layout resource size the grid: the two named properties lead to setters that pass the
 * values on to the flow layout installed by the constructor.
 */
#include "album/ZYRAlbumCollectionView.h"

ZYRAlbumCollectionView::ZYRAlbumCollectionView() : ui::CollectionView(std::make_shared<ui::CollectionViewFlowLayout>()) {}

const ui::LayoutPropertyTable& ZYRAlbumCollectionView::layoutProperties() {
    static const ui::LayoutPropertyTable table =
        ui::LayoutProperties<ZYRAlbumCollectionView>(ui::ScrollView::layoutProperties())
            .add("itemSize", &ZYRAlbumCollectionView::setItemSize)
            .add("headerReferenceSize", &ZYRAlbumCollectionView::setHeaderReferenceSize)
            .table();
    return table;
}

ui::CollectionViewFlowLayout& ZYRAlbumCollectionView::flowLayout() const {
    // The cast is unchecked, so the collection view must keep a flow layout such as the one its
    // constructor gives it.
    return static_cast<ui::CollectionViewFlowLayout&>(*collectionViewLayout());
}

void ZYRAlbumCollectionView::setItemSize(ui::Size size) { flowLayout().setItemSize(size); }

void ZYRAlbumCollectionView::setHeaderReferenceSize(ui::Size size) { flowLayout().setHeaderReferenceSize(size); }
