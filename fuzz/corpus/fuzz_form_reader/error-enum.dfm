object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    BoxType = pctNone
  end
end
