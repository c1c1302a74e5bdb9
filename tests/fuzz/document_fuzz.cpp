// Loads arbitrary bytes as each of the three host documents and reads
// everything a device operation could read: every attribute through every
// converter, every child required and optional, the FFD lookup, custom
// properties, raw fiscal attributes and the pre-print checks. Only the
// documented exceptions may come out; no crash, leak or hang.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/Base64.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/FiscalDocument.h"
#include "fpCommon/document/ProgramFR.h"
#include "fpCommon/document/Unfiscal.h"
#include "fpCommon/fiscal/DocumentChecks.h"
#include "fpCommon/fiscal/TlvTag.h"

namespace {

using namespace tessan;

template <class F>
void Guarded(F&& read) {
  try {
    read();
  } catch (const TException&) {
    // Converter and lookup failures are part of the contract.
  }
}

// What a walk of one document has converted. A converter reads nothing of
// its attribute but the value (the owner's path and the name only go into
// its message), so a value met again takes the same paths: it is converted
// once. A refusal is an exception raised after the value's parse (a reader
// of its own), by code that goes by the value's shape alone: where its ";"
// stand between the fields of a from;to pair, and how deep the owner is for
// the path in the message. So a converter refuses once per document and
// shape; later refusals are skipped, the value still parsed by the public
// reader the converter accepts it by. Refusals, some ten per value, were
// most of a walk's time.
struct Converted {
  std::unordered_set<std::string_view> values;
  std::unordered_set<std::string> refused;
  std::bitset<3> absentRefused;
} converted;

// The owner's depth as the path's walk sees it: a root, a child of the
// root, or deeper.
size_t Depth(const T_Tag* tag) {
  size_t depth = 0;
  for (; tag && tag->ParentTag() && depth < 2; tag = tag->ParentTag())
    ++depth;
  return depth;
}

// The converter, the owner's depth and the value with every run of
// characters other than ";" as one "x", up to the third field.
std::string Shape(char converter, const T_Attr& a) {
  std::string shape{converter, static_cast<char>('0' + Depth(a.Owner()))};
  for (const char c : a.Value()) {
    if (shape.size() == 7) break;
    if (c == ';') {
      shape += ';';
    } else if (shape.back() != 'x') {
      shape += 'x';
    }
  }
  return shape;
}

// Runs read when the converter accepts the value, or when it is its first
// refusal of a value of this shape in this document. A converter that
// disagrees with the reader it was judged by stops the run: the walk would
// skip what it should reach.
template <class Read>
void Reads(char converter, const T_Attr& a, bool accepted, const char* name, Read read) {
  if (!accepted && !converted.refused.insert(Shape(converter, a)).second) return;
  bool refused = false;
  try {
    read();
  } catch (const TException&) {
    refused = true;
  }
  if (refused == accepted) {
    std::fprintf(stderr, "%s %s a value its reader %s\n", name, refused ? "refused" : "accepted",
                 accepted ? "accepts" : "refuses");
    std::abort();
  }
}

// The first and the second ";"-separated field of a from;to pair.
std::string_view FromField(std::string_view v) {
  return v.substr(0, v.find(';'));
}
std::string_view ToField(std::string_view v) {
  const size_t semi = v.find(';');
  if (semi == std::string_view::npos) return {};
  return FromField(v.substr(semi + 1));
}

bool IsInteger(std::string_view text) {
  return ParseInt64(text).has_value();
}
bool IsDateTime(std::string_view text) {
  std::string error;
  return ParseXmlDateTime(text, error).has_value();
}

void Convert(const T_Attr& a) {
  const std::string_view v = a.Value();
  if (!converted.values.insert(v).second) return;
  char n = 'A';
  Reads(n++, a, IsInteger(v), "AsInteger", [&] { a.AsInteger(); });
  Reads(n++, a, IsInteger(FromField(v)), "AsIntegerFrom", [&] { a.AsIntegerFrom(); });
  Reads(n++, a, IsInteger(ToField(v)), "AsIntegerTo", [&] { a.AsIntegerTo(); });
  Reads(n++, a, IsDateTime(v), "AsDateTime", [&] { a.AsDateTime(); });
  Reads(n++, a, IsDateTime(FromField(v)), "AsDateTimeFrom", [&] { a.AsDateTimeFrom(); });
  Reads(n++, a, IsDateTime(ToField(v)), "AsDateTimeTo", [&] { a.AsDateTimeTo(); });
  Reads(n++, a, Base64Decode(v).has_value(), "AsBase64", [&] { a.AsBase64(); });
  const auto in = [&](const TEnumTexts& list) { return list.Find(v) >= 0; };
  Reads(n++, a, in(kRawEncodingTexts), "AsRawEncoding", [&] { a.AsRawEncoding(); });
  Reads(n++, a, in(kBarCodeTextPosTexts), "AsBarCodeTextPos", [&] { a.AsBarCodeTextPos(); });
  Reads(n++, a, in(kBarCodeTypeTexts), "AsBarCodeType", [&] { a.AsBarCodeType(); });
  Reads(n++, a, in(kQRcodeCorrLvlTexts), "AsQRcodeCorrLvl", [&] { a.AsQRcodeCorrLvl(); });
  Reads(n++, a, in(kQRcodeAlignTexts), "AsQRcodeAlign", [&] { a.AsQRcodeAlign(); });
  Reads(n++, a, in(kUnfPositionTexts), "AsUnfPosition", [&] { a.AsUnfPosition(); });
  a.AsDocType();
  a.AsReportType();
  a.AsWideString();
  a.AsString(1251);
  a.AsString(866);
  a.AsUTF8();
}

// Every declared attribute: a present one through every converter; an
// absent one read as required (its error) and with a default. A default
// holds the same "0" wherever it stands, and the converters do not ask
// where a value came from, so one read of it is enough: converting it in
// full, once per absent attribute, cost more than all the rest of a walk.
// A placeholder has nothing to convert and no errors of its own to raise.
// The required read of an absent attribute finds its slot as the read with
// a default does and raises the same error for every name, its path as
// deep as the element: once per document and depth is enough.
void Attributes(const T_Tag& tag) {
  tag.Path();
  for (const std::string_view name : tag.DeclaredAttributes()) {
    if (const T_Attr* present = tag.FindAttribute(name)) {
      Convert(*present);
      continue;
    }
    if (!tag.IsAbsent() && !converted.absentRefused.test(Depth(&tag))) {
      converted.absentRefused.set(Depth(&tag));
      Guarded([&] { tag.Attribute(name); });
    }
    tag.Attribute(name, true, "0").AsInteger();
  }
}

// A single child read both ways; the walk goes on with what the optional
// read returns (the child or its placeholder). Below a placeholder the
// required read would only repeat the same failure, so it is skipped.
template <class C, class Get>
const C& Child(const T_Tag& parent, Get get) {
  if (!parent.IsAbsent()) Guarded([&] { get(false); });
  return get(true);
}

template <class C>
void Each(const TArray<C>& array, void (*walk)(const C&)) {
  for (const auto& member : array)
    walk(*member);
}

void Raw(pugi::xml_node node, uint32_t root) {
  Guarded([&] {
    const TTLVtagPtr tree = BuildTLVTree(root, node);
    for (const auto& child : tree->Children())
      Guarded([&] { child->EncodeTLV(); });
    tree->Find(1223, true)->Find(1016, true);
  });
}

void Unfiscal(const TUnfiscal_Tag& u) {
  Attributes(u);
  Guarded([&] { u.ReadCutAfter(); });
  Guarded([&] { u.ReadSlip(); });
  Guarded([&] { u.ReadPosition(); });
  for (const auto& item : u.Items()) {
    Attributes(*item);
    item->TextContent();
    switch (item->Kind()) {
      case kUnfTextBlock:
      case kUnfTextLine:
      case kUnfTextPart: {
        const auto& text = static_cast<const TunfTextCommon_Tag&>(*item);
        Guarded([&] { text.ReadTapes(); });
        Guarded([&] { text.ReadBigHeight(); });
        Guarded([&] { text.ReadBigWidth(); });
        Guarded([&] { text.ReadFontNum(); });
        break;
      }
      case kUnfRawBlock:
        Guarded([&] { static_cast<const TunfRawBlock_Tag&>(*item).Data(); });
        break;
      case kUnfBarCode: {
        const auto& b = static_cast<const TunfBarCode_Tag&>(*item);
        Guarded([&] { b.ReadWidth(); });
        Guarded([&] { b.ReadHeight(); });
        Guarded([&] { b.ReadType(); });
        Guarded([&] { b.ReadTextPosition(); });
        Guarded([&] { b.ReadCorrectionLevel(); });
        Guarded([&] { b.ReadAlign(); });
        Guarded([&] { b.ReadFlowTextLines(); });
        break;
      }
      case kUnfPass:
        Guarded([&] { static_cast<const TunfPass_Tag&>(*item).ReadLines(); });
        break;
      case kUnfWait:
        Guarded([&] { static_cast<const TunfWait_Tag&>(*item).ReadMSecs(); });
        break;
      default:
        break;
    }
  }
}

void CustomProperties(const TCustomProperties_Tag& props) {
  Attributes(props);
  props.Find("{A598C6FD-E347-414C-8E40-E5B846973ACF}");
  props.Find("");
  for (const auto& prop : props.CustomProps()) {
    Child<T_Tag>(*prop, [&](bool o) -> const T_Tag& { return prop->Name(o); }).TextContent();
    Child<T_Tag>(*prop, [&](bool o) -> const T_Tag& { return prop->Data(o); }).TextContent();
  }
}

void LinkReceipt(const TLinkReceipt_Tag& link) {
  Attributes(link);
  CustomProperties(Child<TCustomProperties_Tag>(
      link, [&](bool o) -> const TCustomProperties_Tag& { return link.CustomProperties(o); }));
}

void Tax(const TTax_Tag& tax) {
  Attributes(tax);
}

template <class D>
void Discount(const D& d) {
  Attributes(d);
  Each(d.Taxes(), Tax);
  Unfiscal(Child<TUnfiscal_Tag>(d, [&](bool o) -> const TUnfiscal_Tag& { return d.Unfiscal(o); }));
}

void Payment(const TPayment_Tag& p) {
  Attributes(p);
  Unfiscal(Child<TUnfiscal_Tag>(p, [&](bool o) -> const TUnfiscal_Tag& { return p.Unfiscal(o); }));
}

void Item(const TItem_Tag& item) {
  Attributes(item);
  Guarded([&] { item.SumToPay(); });
  Guarded([&] { item.ReadQuantityUnitType(); });
  Guarded([&] { item.ReadPartsPerPackage(); });
  Each(item.Discounts(), Discount<TDiscount_Tag>);
  Each(item.DiscInfos(), Discount<TDiscInfo_Tag>);
  Each(item.Taxes(), Tax);
  for (const auto& b : item.Barcodes())
    Attributes(*b);
  for (const auto& v : item.Voids())
    Attributes(*v);
  for (const auto& c : item.CustomData())
    c->TextContent();
  Unfiscal(
      Child<TUnfiscal_Tag>(item, [&](bool o) -> const TUnfiscal_Tag& { return item.Unfiscal(o); }));
  const auto& marking = Child<TMarkingData_Tag>(
      item, [&](bool o) -> const TMarkingData_Tag& { return item.MarkingData(o); });
  Attributes(marking);
  Guarded([&] { marking.ReadEstimatedStatus(); });
  Guarded([&] { marking.ReadNoOnline(); });
  Raw(item.RawTLVAttributes(), 1059);
}

void Receipt(const TReceipt_Tag& r) {
  Attributes(r);
  const auto& order = Child<TOrder_Tag>(r, [&](bool o) -> const TOrder_Tag& { return r.Order(o); });
  Attributes(order);
  Attributes(Child<TOperator_Tag>(
      order, [&](bool o) -> const TOperator_Tag& { return order.Operator(o); }));
  Attributes(Child<T_NumberName_Tag>(
      order, [&](bool o) -> const T_NumberName_Tag& { return order.Seat(o); }));
  const auto& deletion =
      Child<TDeletion_Tag>(r, [&](bool o) -> const TDeletion_Tag& { return r.Deletion(o); });
  Attributes(deletion);
  LinkReceipt(Child<TLinkReceipt_Tag>(
      deletion, [&](bool o) -> const TLinkReceipt_Tag& { return deletion.LinkReceipt(o); }));
  Attributes(Child<T_CodeName_Tag>(
      deletion, [&](bool o) -> const T_CodeName_Tag& { return deletion.Operator(o); }));
  Each(r.Items(), Item);
  Each(r.Discounts(), Discount<TDiscount_Tag>);
  Each(r.DiscInfos(), Discount<TDiscInfo_Tag>);
  Each(r.Payments(), Payment);
}

void Fiscal(const TFiscalDocument_Tag& root) {
  Attributes(root);
  const auto& header =
      Child<THeader_Tag>(root, [&](bool o) -> const THeader_Tag& { return root.Header(o); });
  Attributes(header);
  Attributes(Child<TOperator_Tag>(
      header, [&](bool o) -> const TOperator_Tag& { return header.Operator(o); }));
  Attributes(Child<T_CodeName_Tag>(
      header, [&](bool o) -> const T_CodeName_Tag& { return header.Restaurant(o); }));
  Attributes(Child<T_IdCodeName_Tag>(
      header, [&](bool o) -> const T_IdCodeName_Tag& { return header.Station(o); }));
  CustomProperties(Child<TCustomProperties_Tag>(
      header, [&](bool o) -> const TCustomProperties_Tag& { return header.CustomProperties(o); }));
  Unfiscal(Child<TUnfiscal_Tag>(
      header, [&](bool o) -> const TUnfiscal_Tag& { return header.Unfiscal(o); }));
  const auto& footer =
      Child<TFooter_Tag>(root, [&](bool o) -> const TFooter_Tag& { return root.Footer(o); });
  Unfiscal(Child<TUnfiscal_Tag>(
      footer, [&](bool o) -> const TUnfiscal_Tag& { return footer.Unfiscal(o); }));
  Attributes(
      Child<TInvoice_Tag>(root, [&](bool o) -> const TInvoice_Tag& { return root.Invoice(o); }));
  LinkReceipt(Child<TLinkReceipt_Tag>(
      root, [&](bool o) -> const TLinkReceipt_Tag& { return root.LinkReceipt(o); }));
  Receipt(
      Child<TReceipt_Tag>(root, [&](bool o) -> const TReceipt_Tag& { return root.Receipt(o); }));
  Attributes(
      Child<TReport_Tag>(root, [&](bool o) -> const TReport_Tag& { return root.Report(o); }));
  const auto& ffd = Child<TFFD_Tag>(root, [&](bool o) -> const TFFD_Tag& { return root.FFD(o); });
  Attributes(ffd);
  for (const auto& tlv : ffd.TLVs())
    Attributes(*tlv);
  for (const auto& stlv : ffd.STLVs()) {
    Attributes(*stlv);
    for (const auto& tlv : stlv->TLVs())
      Attributes(*tlv);
  }
  for (const int64_t tag : {1054, 1173, 1178, 1192, 1228}) {
    Guarded([&] { ffd.FindTag(tag, true, "0").AsInteger(); });
    if (!ffd.IsAbsent()) Guarded([&] { Convert(ffd.FindTag(tag)); });
  }
  Attributes(
      Child<TReason_Tag>(root, [&](bool o) -> const TReason_Tag& { return root.Reason(o); }));
  Attributes(
      Child<TGetData_Tag>(root, [&](bool o) -> const TGetData_Tag& { return root.GetData(o); }));
  Payment(
      Child<TPayment_Tag>(root, [&](bool o) -> const TPayment_Tag& { return root.Payment(o); }));
  Each(root.Payments(), Payment);
  Raw(root.RawTLVAttributes(), 1);
  CheckFiscalDocumentValues(root);
}

void Program(const TProgramFR_Tag& root) {
  Attributes(root);
  Attributes(Child<TProgramDateTime_Tag>(
      root, [&](bool o) -> const TProgramDateTime_Tag& { return root.ProgramDateTime(o); }));
  const auto& departments = Child<TProgramDepartments_Tag>(
      root, [&](bool o) -> const TProgramDepartments_Tag& { return root.ProgramDepartments(o); });
  Attributes(departments);
  for (const auto& d : departments.Departments())
    Attributes(*d);
  Each(root.Taxes(), Tax);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  // The programming document binds its root whatever the element is called,
  // so it tells whether the text parses at all. A text that does not fails
  // the other two documents in the same loader the same way, and leaves
  // each an absent root whose walk is the same for every input and only
  // repeats what the absent children of a loaded document reach. Such texts
  // stop here, and only loaded documents are walked: most inputs stay cheap.
  {
    converted = {};
    TProgramFR doc(text, error);
    if (!doc.IsBound()) return 0;
    Program(doc.Root());
  }
  {
    converted = {};
    TFiscalDocument doc(text, error);
    if (doc.IsBound()) Fiscal(doc.Root());
  }
  {
    converted = {};
    TUnfiscal doc(text, error);
    if (doc.IsBound()) Unfiscal(doc.Root());
  }
  return 0;
}
