object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    SelectStr = '1 : x'
