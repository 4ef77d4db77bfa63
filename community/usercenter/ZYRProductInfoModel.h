#pragma once
// One of the pilot's products as the my-aircraft page shows it. Nothing in
// the application fills one yet: the service that lists products is open.

#include <memory>
#include <string>

#include "fnd/Data.h"
#include "ui/Image.h"

class ZYRProductInfoModel {
public:
    std::string productId;
    std::string productName;
    std::string productType;
    std::string serial_code;
    std::string userId;
    std::string status;
    std::string dealer_name;
    std::string dealer_contact_phone;
    std::string city;
    fnd::Data purchaseDate;  // as the record is given: bytes, not a date
    std::shared_ptr<ui::Image> productImage;
    bool isCloudUpdate = false;
};
