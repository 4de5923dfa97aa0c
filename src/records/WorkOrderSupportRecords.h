#pragma once
// Small records of the work orders and the optical screens: kit templates and their rows,
// the custom feature values of a work-order row, the values of the prescription pickers,
// and the input of the assemble-kit query.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/ProductEditorRecords.h"

// One row of a kit template: which products may go into it ("FRM", "LNR", "LNL", "SRV",
// "SRD"), how many, and at what price.
class ItemTemplateDetail : public Record
{
public:
    qint64 itemTemplateDetailId = 0;
    qint64 itemTemplateId = 0;
    QString rowType;
    double minQuantity = 0;
    double quantity = 0;
    QString productsCriteria;
    std::optional<double> price;

    void mapping(JsonMap& map) override;
};

// A kit template for a pair of glasses. minimumAdvanceRequired is a whole percentage of the
// order's value.
class ItemTemplate : public Record, public INameable
{
public:
    ItemTemplate();

    qint64 itemTemplateId = 0;
    QString code;
    QString name;
    QString productId;
    std::optional<double> price;
    QDateTime modifyTime;
    bool isEnabled = false;
    QList<std::shared_ptr<ItemTemplateDetail>> itemTemplateDetails;
    qint64 minimumAdvanceRequired = 0;

    void mapping(JsonMap& map) override;
    // "name - code".
    QString displayName() const override;
};

using ItemTemplateResponse = ODataListResponse<ItemTemplate>;
// Declared by the back office as a list of templates, not of their rows.
using ItemTemplateDetailResponse = ODataListResponse<ItemTemplate>;

// One custom feature value of a work-order row; Feature is the feature's definition
// (sent under "Features") and is always present.
class WorkOrderDetailCustomizations : public Record
{
public:
    QString OrderDetailCustomizationId;
    std::optional<QString> OrderDetailId;
    std::optional<qint64> FeatureId;
    std::optional<QString> FeatureValue;
    std::shared_ptr<Features> Feature = std::make_shared<Features>();

    void mapping(JsonMap& map) override;
};

using WorkOrderDetailCustomizationsResponse = ODataListResponse<WorkOrderDetailCustomizations>;

// One value offered by the prescription editor's pickers ("ADD", "Sphere", "Cylinder",
// "Prism", "Base", "Acuity").
class ClinicalParameter : public Record
{
public:
    std::optional<qint64> clinicalParameterId;
    std::optional<QString> name;
    std::optional<QString> value;

    void mapping(JsonMap& map) override;
};

using ClinicalParameterResponse = ODataListResponse<ClinicalParameter>;

// Input of the assemble-kit query: its three texts go into the query's URL; never JSON.
class AssembleKit
{
public:
    std::optional<QString> storeId;
    std::optional<QString> cashRegister;
    std::optional<QString> parentId;
    std::optional<QImage> image;
};
