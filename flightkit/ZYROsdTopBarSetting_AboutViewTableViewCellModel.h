/*
 * Holds the two strings of a row; a default-made model has both empty.
 */
#pragma once
// One row of the about page: a name and its content.

#include <string>

class ZYROsdTopBarSetting_AboutViewTableViewCellModel {
public:
    ZYROsdTopBarSetting_AboutViewTableViewCellModel() = default;
    ZYROsdTopBarSetting_AboutViewTableViewCellModel(std::string cellName, std::string content)
        : cellNameString_(std::move(cellName)), contentString_(std::move(content)) {}

    // Both getters return a reference into the model, so copy the text if it must outlive the
    // model or a later set.
    const std::string& cellNameString() const { return cellNameString_; }
    void setCellNameString(std::string s) { cellNameString_ = std::move(s); }
    const std::string& contentString() const { return contentString_; }
    void setContentString(std::string s) { contentString_ = std::move(s); }

private:
    std::string cellNameString_;
    std::string contentString_;
};
