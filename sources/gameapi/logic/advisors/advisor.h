// Advisors: a timed service counted down by the star base. The premium advisor is bought in the
// store at one of three levels; while active it shortens upgrades, speeds production, raises
// mining and loot and may exchange resources, each by its level's values in "advisor_premium".
// The config's drone bonuses apply whether or not the advisor is active.
#pragma once

namespace game_logic::advisers {
class PremiumAdviser;
}

namespace gameAPI {

class StarBase;

class BaseAdvisor {
public:
    enum AdvisorType { atPremium = 0, atNum = 1 };

    BaseAdvisor(StarBase* starBase, int advisorType);
    virtual void update(float dt); // the countdown; dt in seconds of game time
    virtual int getExpPerLevel() = 0;
    virtual void onActiveUpdate(float dt) = 0;
    virtual void onInactiveUpdate(float dt) = 0;
    virtual void onFinish(); // the script hears "onFinishAdvisor"
    virtual void onHire();   // the script hears "onHireAdvisor"

    int getAdvisorTimeLeft() const { return mTimeLeft; }
    bool isActive() const { return mTimeLeft > 0; }
    void setAdvisorTimeLeft(int seconds);
    StarBase* getStarBase() const { return mStarBase; }
    int getAdvisorType() const { return mAdvisorType; }

protected:
    ~BaseAdvisor() = default;

    StarBase* mStarBase;
    float mTimeFraction = 0.0f;
    int mTimeLeft = 0;
    int mAdvisorType;
};

class PremiumAdvisor final : public BaseAdvisor {
public:
    enum AdvisorLevel { alLevel1 = 0, alLevel2, alLevel3, numAdvisorLevels };
    enum BonusType { btDron = 1, btMining, btUnits, btExchange, btLoot, btBuilding, btEnd };

    explicit PremiumAdvisor(StarBase* starBase);
    ~PremiumAdvisor(); // every script handle of the advisor goes dead
    int getExpPerLevel() override;
    void onActiveUpdate(float) override {}
    void onInactiveUpdate(float) override {}
    void onFinish() override { BaseAdvisor::onFinish(); }
    void onHire() override { BaseAdvisor::onHire(); }

    bool load(const game_logic::advisers::PremiumAdviser& record);
    // A store purchase of "advisor", "advisor_chief" or "advisor_high".
    bool buy(const char* transactionId, bool extend, const char* purchaseItem);
    // The store products "advisor_premium" (extend false: the first level, or one more purchase
    // time for the advisor that runs) and "advisor_premium_extend" (one more purchase time for
    // the advisor that runs). False, reported, when there is nothing to extend.
    bool buyPremium(const char* transactionId, bool extend, const char* purchaseItem);
    void setLevel(int level);
    int getLevel() const { return mLevel; }
    static int getFullTime(); // seconds of one purchase
    bool isCanBuy() const { return mCanBuy; }
    int canBuyTimeLeft() const;
    bool isHasFinishTime() const { return mHasFinishTime; }
    bool isActiveBonus(int bonusType) const;

    double getUpgradeTimeCoeff() const;
    double getUnitsBuildTimeCoeff() const;
    double getMiningRatio() const;
    double getLootCoeff() const;
    double getExchangeRatio() const { return mExchangeRatio; }

    bool canExchangeResource(int resourceTypeSrc, int count, int resourceTypeDest) const;
    bool exchangeResource(int resourceTypeSrc, int count, int resourceTypeDest);
    int getMaxNumResourceForExchange(int resourceTypeSrc, int resourceTypeDest) const;
    int getNumDestResourceAfterExchange(int resourceTypeSrc, int resourceTypeDest, int count) const;
    bool debugBuy(int) { return false; }

    static const char* getLevelName(int level);
    static int getDailyResourceCount(bool crystals, int level);
    static double getInfo_LootIncreaseCoeff(int level);
    static double getInfo_MiningRation(int level);
    static double getInfo_UnitsBuildTimeModifier(int level);
    static double getInfo_UpgradeTimeDecreaseCoeff(int level);
    static int getDronesBuildCostDecreasePercent(int dronesCount);
    static int getDronesBuildTimeSpeedupPercent(int dronesCount);
    static int getDronesUnitsUpgradeCostDecreasePercent(int dronesCount);
    static int getDronesUnitsUpgradeTimeSpeedupPercent(int dronesCount);

private:
    bool hire(int level, const char* transactionId, bool extend, const char* purchaseItem);
    bool exchangeTypesValid(int resourceTypeSrc, int resourceTypeDest) const;

    double mUpgradeTimeDecrease = 0.0;
    bool mExchangeEnabled = false;
    double mExchangeRatio = 1.0;
    double mMiningRatio = 1.0;
    double mUnitsBuildSpeedup = 0.0;
    double mLootIncrease = 0.0;
    int mLevel = numAdvisorLevels;
    bool mCanBuy = false;
    int mCanBuyUntil = 0;
    bool mHasFinishTime = false;
};

} // namespace gameAPI
