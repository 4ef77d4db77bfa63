#pragma once
// Who hears the template chooser's answer: the list screen and the editor's
// template strip both speak it.

#include <memory>

class ZYRVETemplateModel;

class ZYRVETemplateSelectDelegate {
public:
    virtual ~ZYRVETemplateSelectDelegate() = default;
    // The chosen template; null for none.
    virtual void templateDidSelectedTemplate(const std::shared_ptr<ZYRVETemplateModel>& model) = 0;
    virtual void templateDidCanceled() = 0;
};
