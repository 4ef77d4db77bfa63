/*
 * Wraps one text field as a search bar: text, colours and focus calls pass straight to the field,
 * and the field's delegate calls come back through an adapter that puts them to the bar's own
 * delegate. Both constructors run build(), so the other methods use field_ without checking it.
 * The bar holds the adapter and the adapter refers back to the bar, so the destructor unhooks the
 * field before either goes. layoutSubviews() places the field inside the bar.
 */
#include "ui/SearchBar.h"

#include <algorithm>

#include "ui/Keyboard.h"
#include "ui/Layer.h"
#include "ui/LayoutProperties.h"
#include "ui/TextField.h"

namespace ui {

namespace {
constexpr double kFieldInsetX = 8, kFieldHeight = 28;
}  // namespace

// The field's delegate: turns its questions into the bar's.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar& bar) : bar_(bar) {}
    bool textFieldShouldBeginEditing(TextField&) override {
        // Without a delegate the answer is yes, so a bare bar can be edited.
        auto d = bar_.delegate();
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
    }
    bool textFieldShouldEndEditing(TextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldEndEditing(bar_);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
    }
    void textFieldDidChange(TextField& field) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidChange(bar_, field.text());
    }
    // The search key: the delegate decides whether the keyboard goes.
    bool textFieldShouldReturn(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarSearchButtonClicked(bar_);
        // False stops TextField::returnKey() before its end-on-exit step, so the field keeps the
        // focus unless the delegate resigns it.
        return false;
    }

private:
    SearchBar& bar_;  // owns this
};

SearchBar::SearchBar() { build(); }

SearchBar::SearchBar(const Rect& frame) : View(frame) { build(); }

SearchBar::~SearchBar() {
    // The field is shared and may outlive the bar, while the adapter's reference to the bar must
    // not be used after this.
    if (field_) field_->setDelegate(std::weak_ptr<TextFieldDelegate>());
}

void SearchBar::build() {
    field_ = std::make_shared<TextField>();
    // The field takes its delegate as a weak pointer, so fieldDelegate_ has to keep the adapter
    // alive.
    fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
    field_->setDelegate(fieldDelegate_);
    field_->setReturnKeyType(ReturnKeyType::Search);
    field_->setKeyboardType(KeyboardType::WebSearch);
    field_->setAutocorrectionType(TextAutocorrectionType::No);
    field_->setAutocapitalizationType(TextAutocapitalizationType::None);
    field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field_->setBackgroundColor(Color::white());
    field_->setTextColor(Color::black());
    field_->setFont(Font::systemFont(14));
    field_->layer()->setCornerRadius(5);
    field_->layer()->setMasksToBounds(true);
    // The text and the placeholder clear of the rounded edge.
    field_->setLeftView(std::make_shared<View>(Rect{0, 0, kFieldInsetX, kFieldHeight}));
    // The text rectangle makes room for a left view only while its mode shows it; Always keeps the
    // text 8 points in, editing or not.
    field_->setLeftViewMode(TextFieldViewMode::Always);
    field_->setAccessibilityIdentifier("searchField");
    addSubview(field_);
    setNeedsLayout();
}

const std::string& SearchBar::text() const { return field_->text(); }
void SearchBar::setText(std::string text) { field_->setText(std::move(text)); }
const std::string& SearchBar::placeholder() const { return field_->placeholder(); }
void SearchBar::setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }

void SearchBar::setBarTintColor(Color c) {
    barTint_ = c;
    setBackgroundColor(c);
}

void SearchBar::setFieldColor(Color c) { field_->setBackgroundColor(c); }
void SearchBar::setTextColor(Color c) { field_->setTextColor(c); }

bool SearchBar::isEditing() const { return field_->isEditing(); }
bool SearchBar::canBecomeFirstResponder() const { return field_->canBecomeFirstResponder(); }
bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }

bool SearchBar::resignFirstResponder() {
    // Either the field or the bar itself can hold the focus; the bar's own case falls through to
    // View.
    if (field_->isEditing() || field_->isFirstResponder()) return field_->resignFirstResponder();
    return View::resignFirstResponder();
}

bool SearchBar::hasKeyboard() const { return field_->isFirstResponder() || isFirstResponder(); }

void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // A bar 320 by 44 gives a field 304 by 28 at (8, 8). One 20 high shrinks the field to 20, and
    // one narrower than 16 gives width 0, not a negative one.
    const double h = std::min(kFieldHeight, b.height());
    field_->setFrame({kFieldInsetX, (b.height() - h) / 2, std::max(0.0, b.width() - 2 * kFieldInsetX), h});
}

const LayoutPropertyTable& SearchBar::layoutProperties() {
    static const LayoutPropertyTable table = LayoutProperties<SearchBar>(View::layoutProperties())
                                                 .text("text", &SearchBar::setText)
                                                 .text("placeholder", &SearchBar::setPlaceholder)
                                                 .add("barTintColor", &SearchBar::setBarTintColor)
                                                 .add("fieldColor", &SearchBar::setFieldColor)
                                                 .add("textColor", &SearchBar::setTextColor)
                                                 .table();
    return table;
}

}  // namespace ui
