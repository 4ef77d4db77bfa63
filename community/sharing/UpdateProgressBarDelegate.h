#pragma once
// What the first video site's client reports of an upload (main thread): 0
// at the start, up to 0.2 while the film is copied, up to 0.99 while it is
// sent, exactly 1.0 once the site has taken it, -1.0 when it failed or was
// refused. A cancelled upload reports nothing more.

class UpdateProgressBarDelegate {
public:
    virtual ~UpdateProgressBarDelegate() = default;
    virtual void updateProgressValue(float value) = 0;
};
