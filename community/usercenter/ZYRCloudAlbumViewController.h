#pragma once
// The cloud album's child screen of my info: a grid of the local album's
// cells (159 × 120) that shows no items. Nothing connects it to
// ZYRAlbumCloudModel yet; it is a placeholder with the grid's geometry.
// Its grid is the outlet "cloudAlbumCollectionView" of its scene, or one
// filling its view when it has none.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Value.h"
#include "ui/CollectionView.h"

// The local album's cell's identifier.
inline constexpr const char* kZYRCloudAlbumCellIdentifier = "zyrAlbumCollectionViewCell";

class ZYRCloudAlbumViewController : public ZYRViewController,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
public:
    static constexpr ui::Size kItemSize{159, 120};

    ZYRCloudAlbumViewController() = default;
    std::string className() const override { return "ZYRCloudAlbumViewController"; }

    std::shared_ptr<ui::CollectionView> cloudAlbumCollectionView() const { return cloudAlbumCollectionView_.lock(); }
    unsigned contentType() const { return contentType_; }
    const fnd::Dictionary& dataSourceDic() const { return dataSourceDic_; }

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;

    // Both reload the grid.
    void refreshData();
    void switchCollectionViewDataSourceWithContentType(unsigned contentType);

    // ---- Grid
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&,
                                                                               const ui::IndexPath&) override;
    ui::Size collectionViewSizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                  const ui::IndexPath&) override;

private:
    std::shared_ptr<ZYRCloudAlbumViewController> me();

    std::weak_ptr<ui::CollectionView> cloudAlbumCollectionView_;
    unsigned contentType_ = 0;
    fnd::Dictionary dataSourceDic_;
};
