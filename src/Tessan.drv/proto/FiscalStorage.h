// What the driver asks of the fiscal storage (ФН) and the printer to answer
// the host: the status record's fields, the expiry date for the start-up
// reply, a stored fiscal document as TLV, and the explicit marking check.
#pragma once

namespace tessan {

class TPrinter;
class TfpStatus;
class TUFRresult;
class TFiscalDocument_Tag;
struct THardware_tag;

// Fills the requested fields of the status, group by group; the first
// refused command ends it, with the fields filled before kept.
bool FillStatus(TPrinter& printer, TfpStatus& status, TUFRresult& result);

// The storage's expiry date in the initialisation reply (left empty when the
// storage does not tell it).
void FillExpiryDate(TPrinter& printer, THardware_tag& hardware);

// A stored fiscal document by its number, as Base64 TLV in the reply.
bool ReadFiscalDocument(TPrinter& printer, const TFiscalDocument_Tag& doc, TfpStatus& reply,
                        TUFRresult& result);

// The host's check of one marked item before it sells it.
bool CheckItemMarking(TPrinter& printer, const TFiscalDocument_Tag& doc, TfpStatus& reply,
                      TUFRresult& result);

}  // namespace tessan
