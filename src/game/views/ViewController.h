#pragma once

class Camera;

// What a view hands its activation, update and drawing to (the world view's
// ship view controller). Owned by its view; main thread only.
class ViewController {
public:
    virtual ~ViewController() = default;
    virtual void Activated() {}
    virtual void Deactivated() {}
    virtual void Update() {}
    virtual void Draw(Camera*) {}
};
