object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    SelectStr = #0
  end
end
