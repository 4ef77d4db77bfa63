#pragma once
// A search bar: a rounded text field with a search key. Its delegate hears
// the editing session (should begin, did begin, did change, should end, did
// end) and the search key; the search key does not resign the keyboard by
// itself (the delegate does, with resignFirstResponder). Typed text arrives
// through the field, which is the first responder while editing.

#include <memory>
#include <string>

#include "ui/Color.h"
#include "ui/View.h"

namespace ui {

class SearchBar;
class TextField;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    // After every typed change (not after setText).
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) { (void)text; }
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
};

class SearchBar : public View {
public:
    SearchBar();
    explicit SearchBar(const Rect& frame);
    ~SearchBar() override;
    std::string className() const override { return "SearchBar"; }
    static const LayoutPropertyTable& layoutProperties();

    const std::string& text() const;
    // Programmatic: no delegate call.
    void setText(std::string text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);
    Color barTintColor() const { return barTint_; }
    void setBarTintColor(Color c);
    void setFieldColor(Color c);
    void setTextColor(Color c);

    void setDelegate(std::weak_ptr<SearchBarDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    // The field inside (its first-responder state is the bar's).
    const std::shared_ptr<TextField>& searchField() const { return field_; }

    bool isEditing() const;
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    // Ends the field's editing (the delegate's should-end answers first).
    bool resignFirstResponder() override;
    // The field's, or the bar's own.
    bool hasKeyboard() const;

    void layoutSubviews() override;

private:
    class FieldDelegate;
    void build();

    std::shared_ptr<TextField> field_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    Color barTint_ = Color::clear();
};

using SearchBarPtr = std::shared_ptr<SearchBar>;

}  // namespace ui
