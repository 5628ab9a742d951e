object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Left = 99999999999999999999
  end
end
