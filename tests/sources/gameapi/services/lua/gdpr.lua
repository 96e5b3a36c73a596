-- The agreements as scripts see them once the download has been handled (three kinds, acceptance
-- needed, finish time in the future).
assert(gdpr.TERMS_OF_SERVICE == 0 and gdpr.PRIVACY_POLICY == 1 and gdpr.OPTING_OUT == 2)
assert(gdpr_hasAgreements() == true)
assert(gdpr_needAcceptAgreements() == true)
assert(gdpr_needShowToPlayer() == true)
assert(gdpr_getAgreementText(gdpr.PRIVACY_POLICY) == "privacy text")
assert(gdpr_getAgreementSee(gdpr.OPTING_OUT) == false)
gdpr_setAgreementSee(gdpr.OPTING_OUT)
assert(gdpr_getAgreementSee(gdpr.OPTING_OUT) == true)
assert(gdpr_getAcceptTimestamp() == 0)
assert(gdpr_getEmail() == nil)
-- Shown once in this run: not again before the finish time.
gdpr_setPlayerSee()
assert(gdpr_needShowToPlayer() == false)
assert(gdpr_needAcceptAgreements() == true)
-- A kind outside the three answers empty.
assert(gdpr_getAgreementText(3) == nil)
assert(gdpr_getAgreementSee(-1) == false)
