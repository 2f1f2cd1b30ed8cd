#pragma once
// The TWAIN acquisition front end: one modal acquisition from the default source, a page image
// built from the delivered blocks, each page into a new document or into an existing one.

#include <memory>
#include <string>
#include <vector>

#include "image/Dib.h"
#include "platform/core/Types.h"
#include "scan/TwainControl.h"

namespace kelda {
class CQUILLARNDoc;
}

namespace scan {

// What the acquisition needs of the program around it. The defaults are those of a program
// without windows: its own client, boxes through the current prompter, documents kept here.
class ITwainHost {
 public:
  ITwainHost();
  virtual ~ITwainHost();
  // The application's client (its m_twain) and the main window that owns the source.
  virtual CTwainControl& Twain() { return twain_; }
  virtual void* MainWindow() { return nullptr; }
  virtual void EnableMainWindow(bool enable) { (void)enable; }
  virtual void ActivateMainWindow() {}
  // One turn of the message pump; each turn is offered to the client while a source is open.
  virtual void PumpMessages();
  // The main window's "Promote" option word.
  virtual int PromoteOption() { return 0; }
  // A new document of the image document type, without a frame (null: no memory); dropped
  // again when its page failed.
  virtual kelda::CQUILLARNDoc* CreateDocument();
  virtual void DeleteDocument(kelda::CQUILLARNDoc* doc);
  // Makes the document's frame (maximised with the main window's option) and shows it; false
  // when no frame could be made.
  virtual bool ShowDocument(kelda::CQUILLARNDoc* doc);
  virtual void Message(int id, const std::string& text);

  // The documents made by CreateDocument and not deleted; the host owns them.
  std::vector<std::unique_ptr<kelda::CQUILLARNDoc>> documents_;

 private:
  CTwainControl twain_;
};

class CScanTwain {
 public:
  explicit CScanTwain(ITwainHost& host);
  virtual ~CScanTwain();

  // TRUE when the acquisition ended normally (also when the source closed without an image);
  // FALSE after a reported failure.
  BOOL Acquire();

  BOOL m_bContinuous = 0;
  kelda::CQUILLARNDoc* m_pTargetDoc = nullptr;
  int m_nInsertPage = 0;
  int m_nFileType = 6;
  std::string m_strFolder;
  std::string m_strFileName = "SCAN0001.TIF";

 private:
  BOOL PrepareTransfer();
  BOOL TransferImage();
  void EndTransfer(int status);
  void ShowError(int status);
  BOOL CreateImage();
  // The finished page into the document at the index; a refusal drops it and reports 10.
  BOOL InsertInto(kelda::CQUILLARNDoc& doc, int index, int resolution);
  void Pump();

  ITwainHost& host_;
  BOOL m_bImageReady = 0;
  std::vector<BYTE> m_pLineBuffer;
  RGBQUAD m_palette[256]{};
  int m_nBytesPerLine = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::string m_strMake;
  std::string m_strSoftware;
  std::string m_strModel;
  kelda::CQUILLARNDoc* m_pNewDoc = nullptr;
  std::unique_ptr<img::CDib> m_pImage;
};

}  // namespace scan
