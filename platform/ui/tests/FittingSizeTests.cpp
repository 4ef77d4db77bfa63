// The compressed fitting size of a view laid out by constraints: a cell's
// content view whose labels are chained top to bottom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"

namespace fitting_size_test {

using A = ui::LayoutAttribute;
using ui::LayoutConstraint;

// A 40-point image at the top left; a name and a comment label right of it,
// chained top to bottom, the content view's bottom 8 points under the comment
// (the avatar comes first: the labels' constraints name it as second item).
struct CommentContent {
    std::shared_ptr<ui::View> content = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 44});
    std::shared_ptr<ui::ImageView> avatar = std::make_shared<ui::ImageView>();
    std::shared_ptr<ui::Label> name = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Label> comment = std::make_shared<ui::Label>();

    CommentContent() {
        name->setText("pilot");
        comment->setNumberOfLines(0);
        for (const auto& v : std::vector<std::shared_ptr<ui::View>>{avatar, name, comment}) {
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
            content->addSubview(v);
        }
        avatar->addConstraint(LayoutConstraint::make(avatar, A::Width, nullptr, A::NotAnAttribute, 1, 40));
        avatar->addConstraint(LayoutConstraint::make(avatar, A::Height, nullptr, A::NotAnAttribute, 1, 40));
        content->addConstraint(LayoutConstraint::make(avatar, A::Leading, content, A::Leading, 1, 8));
        content->addConstraint(LayoutConstraint::make(avatar, A::Top, content, A::Top, 1, 8));
        for (auto& label : {name, comment}) {
            content->addConstraint(LayoutConstraint::make(label, A::Leading, avatar, A::Trailing, 1, 8));
            content->addConstraint(LayoutConstraint::make(content, A::Trailing, label, A::Trailing, 1, 8));
        }
        content->addConstraint(LayoutConstraint::make(name, A::Top, content, A::Top, 1, 8));
        content->addConstraint(LayoutConstraint::make(comment, A::Top, name, A::Bottom, 1, 4));
        content->addConstraint(LayoutConstraint::make(content, A::Bottom, comment, A::Bottom, 1, 8));
    }
    double lineHeight() const { return comment->sizeThatFits({1000, 0}).height; }
    double fittingHeight() const {
        return content->systemLayoutSizeFittingSize(ui::kLayoutFittingCompressedSize).height;
    }
};

class FittingSize : public ui::testing::ScreenTest {};

}  // namespace fitting_size_test

using fitting_size_test::A;
using fitting_size_test::CommentContent;
using fitting_size_test::FittingSize;
using ui::LayoutConstraint;

TEST_F(FittingSize, ChainedLabelsWrapAtTheWidthTheirConstraintsGive) {
    CommentContent cell;
    const double nameHeight = cell.name->intrinsicContentSize().height;
    cell.comment->setText("short");
    const double line = cell.lineHeight();
    ASSERT_GT(line, 0);
    const double oneLine = cell.fittingHeight();
    EXPECT_DOUBLE_EQ(oneLine, 8 + nameHeight + 4 + line + 8);

    // Three lines at the 256 points the labels get (320 - 8 - 40 - 8 - 8).
    std::string text;
    while (cell.comment->sizeThatFits({256, 0}).height < 3 * line) {
        text += text.empty() ? "word" : " word";
        cell.comment->setText(text);
    }
    ASSERT_DOUBLE_EQ(cell.comment->sizeThatFits({256, 0}).height, 3 * line);
    const ui::Rect before = cell.comment->frame();
    EXPECT_DOUBLE_EQ(cell.fittingHeight() - oneLine, 2 * line);
    EXPECT_EQ(cell.comment->frame(), before);  // a query, not a layout pass
    EXPECT_DOUBLE_EQ(cell.content->systemLayoutSizeFittingSize(ui::kLayoutFittingCompressedSize).width, 320);

    // Twice as wide: the same text takes fewer lines.
    cell.content->setFrame({0, 0, 640, 44});
    EXPECT_LT(cell.fittingHeight() - oneLine, 2 * line);
    // Laid out first (as a sizing cell is), it measures the same.
    cell.content->setFrame({0, 0, 320, 44});
    cell.content->setNeedsLayout();
    cell.content->layoutIfNeeded();
    EXPECT_EQ(cell.avatar->frame(), ui::Rect(8, 8, 40, 40));
    EXPECT_EQ(cell.comment->frame().x(), 56);
    EXPECT_EQ(cell.comment->frame().width(), 256);
    EXPECT_DOUBLE_EQ(cell.fittingHeight() - oneLine, 2 * line);
}

TEST_F(FittingSize, LengthsFollowWhatTiesTheFarEdges) {
    // A view of no width fits its chain from left to right; a height constant
    // is the height; a view pinned only to the bottom needs its own height;
    // nothing tied to the far edge is 0.
    auto box = std::make_shared<ui::View>();
    auto badge = std::make_shared<ui::View>();
    auto foot = std::make_shared<ui::View>();
    for (auto& v : {badge, foot}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        box->addSubview(v);
    }
    badge->addConstraint(LayoutConstraint::make(badge, A::Width, nullptr, A::NotAnAttribute, 1, 30));
    badge->addConstraint(LayoutConstraint::make(badge, A::Height, nullptr, A::NotAnAttribute, 1, 12));
    box->addConstraint(LayoutConstraint::make(badge, A::Left, box, A::Left, 1, 5));
    box->addConstraint(LayoutConstraint::make(badge, A::Top, box, A::Top, 1, 2));
    EXPECT_EQ(box->systemLayoutSizeFittingSize(ui::kLayoutFittingCompressedSize), ui::Size(0, 0));

    box->addConstraint(LayoutConstraint::make(box, A::Right, badge, A::Right, 1, 5));
    foot->addConstraint(LayoutConstraint::make(foot, A::Height, nullptr, A::NotAnAttribute, 1, 50));
    box->addConstraint(LayoutConstraint::make(foot, A::Bottom, box, A::Bottom, 1, -3));
    EXPECT_EQ(box->systemLayoutSizeFittingSize(ui::kLayoutFittingCompressedSize), ui::Size(40, 53));

    box->addConstraint(LayoutConstraint::make(box, A::Height, nullptr, A::NotAnAttribute, 1, 70));
    EXPECT_EQ(box->systemLayoutSizeFittingSize(ui::kLayoutFittingCompressedSize), ui::Size(40, 70));
    // A positive target length is kept.
    EXPECT_EQ(box->systemLayoutSizeFittingSize({100, 0}), ui::Size(100, 70));
}
