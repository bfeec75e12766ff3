#include "editor/anim_screen.h"
#include "editor/kelvoran_editor.h"
#include "engine/engine.h"
#include "resources/bitmaps.h"

namespace kelvoran {

void Scene3D::buildImage(COffscreenContext* offscreen) {
    if (CBitmap* back = screen.editor().bitmap(kBmp3DBack)) back->draw(offscreen, CRect(0, 0, 408, 408));
}

CMouseEventResult Scene3D::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult Scene3D::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }
CMouseEventResult Scene3D::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }

void Scene3D::releaseGeometry() {}
void Scene3D::buildGeometry() { rebuild3D = 0; }

void Scene3D::drawRayTrails(CDrawContext*) {}
void Scene3D::drawKnobOverlay(CDrawContext*) {}

}  // namespace kelvoran
