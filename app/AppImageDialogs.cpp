/*
 * Connects the image commands to their dialogs at start-up: it runs the depth, area, colour and
 * page installers, then sets the remaining hooks itself. Most hooks follow one path, with the
 * caller's values copied into a local dialog, a modal run, and the values copied back only after
 * IDOK. Deskew has a second accepting result, and the measure view returns nothing. The join
 * dialog's list of open documents comes from the document type passed in.
 */
#include "app/AppImageDialogs.h"

#include "app/AppColorDialogs.h"
#include "app/AppDepthDialogs.h"
#include "app/AppAreaDialogs.h"
#include "app/ImageDocument.h"
#include "app/ImageFileDialog.h"
#include "imagecmd/DockingDialog.h"
#include "imagecmd/ImageInfoDialog.h"
#include "imagecmd/MeasureDialog.h"
#include "imagecmd/PointCorrectDialog.h"
#include "app/JoinDialogs.h"
#include "imagecmd/PageChoiceDialogs.h"
#include "imagecmd/PageValueDialogs.h"
#include "imagecmd/ResizeDialog.h"
#include "app/ToolDialogs.h"
#include "app/GeometryDialogs.h"
#include "platform/ui/Document.h"

namespace kelda {

void InstallImageDialogs(ui::DocumentType* images) {
  InstallDepthDialogs();
  InstallAreaDialogs();
  InstallColorDialogs();
  imagecmd::InstallPageDialogs();
  // Two separate hooks, since one works from the information of a file and the other from a
  // document object.
  CImageFileDialog::SetInfoDialog([](const FltFileInfo& info) { imageinfo::ShowForFile(info); });
  CImageFileDialog::SetDocumentInfoDialog([](CQUILLARNDoc& doc) { imageinfo::ShowForDocument(doc); });
  tooldialogs::SetCropSizeDialog([](double* width, double* height) {
    CCropSizeDialog dialog;
    dialog.m_dWidth = *width;
    dialog.m_dHeight = *height;
    // The caller's width and height are written only past this line, so Cancel leaves both
    // unchanged.
    if (dialog.DoModal() != ui::IDOK) return FALSE;
    *width = dialog.m_dWidth;
    *height = dialog.m_dHeight;
    return TRUE;
  });
  // The first dialog may change the scale and gets it by pointer; the second gets it by value and
  // can only show it.
  tooldialogs::SetMeasureDialogs(
      [](POINT first, POINT second, int resolution, double* scale) {
        CMeasureDialog dialog;
        dialog.m_nStartX = first.x, dialog.m_nStartY = first.y;
        dialog.m_nEndX = second.x, dialog.m_nEndY = second.y;
        dialog.m_nResolution = resolution;
        dialog.m_dScale = *scale;
        if (dialog.DoModal() != ui::IDOK) return FALSE;
        *scale = dialog.m_dScale;
        return TRUE;
      },
      [](POINT first, POINT second, int resolution, double scale) {
        CMeasureViewDialog dialog;
        dialog.m_nStartX = first.x, dialog.m_nStartY = first.y;
        dialog.m_nEndX = second.x, dialog.m_nEndY = second.y;
        dialog.m_nResolution = resolution;
        dialog.m_dScale = scale;
        // The result is ignored because OK and Cancel mean the same here: there is no value to
        // hand back.
        dialog.DoModal();
      });
  geometrydialogs::SetDeskewDialog([](ui::Window* view, CQUILLARNDoc* doc, int* angle, BOOL canRead) {
    CDeskewDialog dialog(view, doc);
    dialog.m_nAngle = *angle;
    // Brings any nonzero BOOL to exactly 1.
    dialog.m_bCanRead = canRead ? 1 : 0;
    const int result = dialog.DoModal();
    // kSetAngle also keeps the angle. The raw result is returned, so the caller can still tell it
    // from OK and Cancel.
    if (result == ui::IDOK || result == geometrydialogs::kSetAngle) *angle = dialog.m_nAngle;
    return result;
  });
  geometrydialogs::SetDespeckleDialog([](int* size, int* saltNoise) {
    CDespeckleDialog dialog;
    dialog.m_nSpeckSize = *size;
    dialog.m_bSaltNoise = *saltNoise;
    if (dialog.DoModal() != ui::IDOK) return FALSE;
    *size = dialog.m_nSpeckSize;
    *saltNoise = dialog.m_bSaltNoise;
    return TRUE;
  });
  joindialogs::SetJoinDialog([](CQUILLARNDoc* current, joindialogs::JoinChoice* c) {
    CDockingDialog dialog;
    dialog.m_pCurrentDoc = current;
    dialog.m_nPosition = c->direction;
    // The choice's flags become 0 or 1 for the dialog. The three m_bSaved fields carry remembered
    // settings, apart from the fields in force that are read after OK.
    dialog.m_bOverlap = c->setPoint ? 1 : 0;
    dialog.m_bSavedCorrect = c->setSubPoint ? 1 : 0;
    dialog.m_bSavedSizeMatch = c->sizeMatch ? 1 : 0;
    dialog.m_bSavedCutOverlap = c->cutMode ? 1 : 0;
    if (dialog.DoModal() != ui::IDOK) return FALSE;
    c->direction = dialog.m_nPosition;
    // These four lines return the remembered settings for the next run, whether or not they apply
    // to this join.
    c->setPoint = dialog.m_bOverlap ? TRUE : FALSE;
    c->setSubPoint = dialog.m_bSavedCorrect ? TRUE : FALSE;
    c->sizeMatch = dialog.m_bSavedSizeMatch ? TRUE : FALSE;
    c->cutMode = dialog.m_bSavedCutOverlap ? 1 : 0;
    // The settings in force depend on each other. With m_bOverlap 0 and m_bCorrect 1 the second
    // point is not used, though setSubPoint may still be TRUE as a remembered setting.
    c->useSecond = dialog.m_bOverlap && dialog.m_bCorrect ? TRUE : FALSE;
    // Size matching needs all three flags, as it builds on the second point.
    c->matchSize = dialog.m_bOverlap && dialog.m_bCorrect && dialog.m_bSizeMatch ? TRUE : FALSE;
    // Cutting needs the overlap but not the second point.
    c->cut = dialog.m_bOverlap && dialog.m_bCutOverlap ? TRUE : FALSE;
    c->imageIndex = dialog.m_nImageIndex;
    return TRUE;
  });
  joindialogs::SetPointCorrectDialogs(
      [](int resolution, joindialogs::FourPointFrame* f) {
        C4PointCorrectDialog dialog;
        dialog.m_nResolution = resolution;
        dialog.m_nFrameX = f->x, dialog.m_nFrameY = f->y;
        dialog.m_nFrameWidth = f->width, dialog.m_nFrameLength = f->length;
        if (dialog.DoModal() != ui::IDOK) return FALSE;
        // The corrected frame comes from the result fields; the m_nFrame fields hold the measured
        // frame that went in.
        f->x = dialog.m_nResultX, f->y = dialog.m_nResultY;
        f->width = dialog.m_nResultWidth, f->length = dialog.m_nResultLength;
        f->crop = dialog.m_bCropOutside ? TRUE : FALSE;
        return TRUE;
      },
      [](int resolution, joindialogs::TwoPointLength* l) {
        C2PointCorrectDialog dialog;
        dialog.m_nResolution = resolution;
        dialog.m_nMeasuredLength = l->measured;
        if (dialog.DoModal() != ui::IDOK) return FALSE;
        // The measured length stays in l->measured, so the caller has both lengths and can compare
        // them.
        l->length = dialog.m_nResultLength;
        l->correctSkew = dialog.m_bCorrectSkew ? TRUE : FALSE;
        l->keepSize = dialog.m_bKeepSize ? TRUE : FALSE;
        return TRUE;
      });
  geometrydialogs::SetResizeDialog([](geometrydialogs::ResizeRequest* r) {
    CResizeDialog dialog;
    // Current and new size both start from the page: for 1200 by 800 the new size starts at 1200
    // by 800 as well.
    dialog.m_nCurrentWidth = dialog.m_nNewWidth = r->width;
    dialog.m_nCurrentHeight = dialog.m_nNewHeight = r->height;
    dialog.m_nResolution = r->resolution;
    dialog.m_nWay = r->way;
    dialog.m_nPaperId = r->paper;
    dialog.m_nUserPaperWidth = r->userWidth;
    dialog.m_nUserPaperHeight = r->userHeight;
    dialog.m_bFixAspect = r->preserveAspect;
    dialog.m_nResizeMethod = r->method;
    if (dialog.DoModal() != ui::IDOK) return FALSE;
    r->way = dialog.m_nWay;
    r->paper = dialog.m_nPaperId;
    r->userWidth = dialog.m_nUserPaperWidth;
    r->userHeight = dialog.m_nUserPaperHeight;
    r->preserveAspect = dialog.m_bFixAspect;
    r->method = dialog.m_nResizeMethod;
    r->newWidth = dialog.m_nNewWidth;
    r->newHeight = dialog.m_nNewHeight;
    r->newResolution = dialog.m_nNewWidthValue;
    return TRUE;
  });
  // The list is built anew at each call, so documents opened later are found. The pointer is
  // captured as it is, so the document type must live as long as the hook may be called.
  docking::SetImageDocuments([images] {
    std::vector<CQUILLARNDoc*> docs;
    // Without a document type the answer is an empty list.
    if (!images) return docs;
    for (const auto& doc : images->Documents()) {
      // Documents of another class fail the cast and are left out. The pointers are borrowed; the
      // document type keeps ownership.
      if (auto* image = dynamic_cast<CImageDocument*>(doc.get())) docs.push_back(image);
    }
    return docs;
  });
}

}  // namespace kelda
