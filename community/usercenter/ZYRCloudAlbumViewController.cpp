/*
 * Sets up a collection view that stays empty: viewDidLoad takes the grid from the scene or builds
 * one, then makes this controller its data source and delegate. The item count is a constant 0, so
 * a reload asks for no cells. The grid is held weakly here; its superview keeps it alive.
 */
#include "community/usercenter/ZYRCloudAlbumViewController.h"

#include "ui/CollectionViewCell.h"
#include "ui/CollectionViewLayout.h"
#include "ui/Color.h"
#include "ui/LayoutResource.h"

std::shared_ptr<ZYRCloudAlbumViewController> ZYRCloudAlbumViewController::me() {
    return std::static_pointer_cast<ZYRCloudAlbumViewController>(self());
}

void ZYRCloudAlbumViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("cloudAlbumCollectionView", cloudAlbumCollectionView_);
}

void ZYRCloudAlbumViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    dataSourceDic_ = fnd::Dictionary();
    contentType_ = 0;
    auto grid = cloudAlbumCollectionView();
    // A grid from the scene keeps the layout it came with; only one built here gets kItemSize
    // through its layout. The delegate method answers that same size for both.
    if (!grid) {
        auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
        layout->setItemSize(kItemSize);
        grid = std::make_shared<ui::CollectionView>(view()->bounds(), layout);
        grid->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        view()->addSubview(grid);
        cloudAlbumCollectionView_ = grid;
    }
    // The local album's cell lives with the album; a plain cell stands for it
    // here (the grid never asks for one).
    grid->registerClass<ui::CollectionViewCell>(kZYRCloudAlbumCellIdentifier);
    grid->setScrollEnabled(true);
    grid->setBackgroundColor(ui::Color::white());
    grid->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me()));
    grid->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(me()));
}

// Does nothing while the weak grid pointer is empty, as before a grid has been connected or built.
void ZYRCloudAlbumViewController::refreshData() {
    if (auto grid = cloudAlbumCollectionView()) grid->reloadData();
}

void ZYRCloudAlbumViewController::switchCollectionViewDataSourceWithContentType(unsigned /*contentType*/) {
    refreshData();
}

int ZYRCloudAlbumViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int /*section*/) {
    return 0;
}

// Relies on viewDidLoad having registered a class under this identifier; the two uses must change
// together.
std::shared_ptr<ui::CollectionViewCell> ZYRCloudAlbumViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& indexPath) {
    return grid.dequeueReusableCell(kZYRCloudAlbumCellIdentifier, indexPath);
}

ui::Size ZYRCloudAlbumViewController::collectionViewSizeForItemAtIndexPath(ui::CollectionView&,
                                                                          ui::CollectionViewFlowLayout&,
                                                                          const ui::IndexPath&) {
    return kItemSize;
}
